#pragma once
// SettingsRows: one interactive row per settings entry, bound to a row store (the device
// store, or a page's own). Rows keep no settings state: they read every value from the
// store, write every change through it and re-show whatever the store announces, so a
// refused value never stays on screen. The settings screen builds the wide form (label
// left, controls right); the phone builds the compact form (label above the controls).
//
// Node names: "Row" (bindings rows "Row_<action>") with "Name", and in the compact form
// "Body" holding the controls; a slider row "Slider" and "Value"; an options row
// "Choices"/"Option_<value>" (each with the metadata "option"); a toggle row "Switch"; an
// action row "Action" and, for a confirmed action, "Cancel"; an information row "Value"; a
// bindings row "Column"/{"Slots"/{"Slot_key", "Slot_pad"}, "Confirm"/{"ConflictText",
// "Choices"/{"Swap", "Cancel"}}, "EscNote"}.
//
// A bindings row waits for a key or pad button on one slot; at most one row in the game
// waits at a time (`waiting_row`). While it waits it takes every key and pad-button event
// before the rest of the interface: Escape cancels the wait (Escape stays with the pause),
// a key or button of the waiting device is offered to Keybindings, anything else is
// swallowed. A code another action holds raises the conflict box, whose "Échanger" swaps.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/signal.h"
#include "engine/ui/box_container.h"
#include "src/ui/kit/tokens.h"
#include "src/ui/settings/settings_entry.h"

namespace kv {
class Button;
class CheckBox;
class FlowContainer;
class HSlider;
class Label;
struct InputEvent;
} // namespace kv

namespace korvane {

class SettingsStore;

class SettingsRows {
public:
    static constexpr const char* META_OPTION = "option";

    class RowBase : public kv::BoxContainer {
    public:
        // Laid out vertically for the compact form.
        explicit RowBase(bool vertical);

        SettingsEntry entry;
        std::shared_ptr<SettingsStore> store;
        Tokens tokens;
        kv::Label* name_label = nullptr;
        bool compact = false;
        kv::BoxContainer* body = nullptr;

        // The control the focus enters the row at, or null when the row takes no focus.
        virtual kv::Control* focus_control() const { return nullptr; }
        // The row's focusable controls from left to right.
        virtual std::vector<kv::Control*> focus_group() const;

    protected:
        friend class SettingsRows;
        virtual std::string _label_text() const;
        virtual void _show(const SettingValue& /*value*/) {}
        void _begin(const SettingsEntry& e, std::shared_ptr<SettingsStore> s, const Tokens* t, bool with_name,
                    bool compact_form);
        // Listens to the store and shows its current value.
        void _finish();
        // Writes through the store; a refused value re-shows the stored one.
        void _write(const SettingValue& value);
        // Runs at the end of the frame while the row lives.
        void _later(std::function<void()> fn);
    };

    class SliderRow : public RowBase {
    public:
        using RowBase::RowBase;
        kv::HSlider* slider = nullptr;
        kv::Label* value_label = nullptr;
        kv::Control* focus_control() const override;
        // "80 %" for a percent slider at 80, "35 %" for a 0..1 slider at 0.35, else "12".
        static std::string value_text(const SettingsEntry& entry, double value);

    protected:
        void _show(const SettingValue& value) override;

    private:
        friend class SettingsRows;
        void build_();
        void update_text_();
        bool quiet_ = false;
    };

    class OptionsRow : public RowBase {
    public:
        using RowBase::RowBase;
        std::vector<kv::Button*> segments;
        kv::FlowContainer* choices = nullptr;
        // The button of the stored value, else the first; null without options.
        kv::Button* active_segment() const;
        kv::Control* focus_control() const override;
        std::vector<kv::Control*> focus_group() const override;

    protected:
        void _show(const SettingValue& value) override;

    private:
        friend class SettingsRows;
        void build_();
        std::optional<SettingValue> shown_;
    };

    class ToggleRow : public RowBase {
    public:
        using RowBase::RowBase;
        kv::CheckBox* check = nullptr;
        kv::Control* focus_control() const override;

    protected:
        void _show(const SettingValue& value) override;

    private:
        friend class SettingsRows;
        void build_();
        void update_text_();
        bool quiet_ = false;
    };

    class ActionRow : public RowBase {
    public:
        using RowBase::RowBase;
        kv::Button* button = nullptr;
        kv::Button* cancel_button = nullptr; // only for confirmed actions
        bool is_armed() const { return armed_; }
        kv::Control* focus_control() const override;
        std::vector<kv::Control*> focus_group() const override;

    private:
        friend class SettingsRows;
        void build_();
        void press_();
        void set_armed_(bool armed);
        void check_focus_();
        bool armed_ = false;
    };

    class InfoRow : public RowBase {
    public:
        using RowBase::RowBase;
        kv::Label* value_label = nullptr;

    protected:
        friend class SettingsRows;
        std::string _label_text() const override;
    };

    class BindingsRow : public RowBase {
    public:
        using RowBase::RowBase;
        std::string action;
        kv::Button* key_button = nullptr;
        kv::Button* pad_button = nullptr;
        kv::Button* swap_button = nullptr;
        kv::Button* cancel_button = nullptr;
        kv::BoxContainer* confirm_box = nullptr;
        kv::Label* confirm_label = nullptr;
        kv::Label* note_label = nullptr;

        struct Pending {
            std::string device;
            std::string conflict;
            int code = -1; // the code the player pressed
        };

        ~BindingsRow() override;

        // The one row of the game that waits, or null.
        static BindingsRow* waiting_row();

        // "" when not waiting, else Keybindings::DEVICE_KEY or DEVICE_PAD.
        const std::string& waiting_device() const { return waiting_device_; }
        const std::optional<Pending>& pending() const { return pending_; }
        void begin_wait(const std::string& device);
        void cancel_wait();
        bool is_waiting() const { return !waiting_device_.empty(); }
        // Offers the event as if it had been pressed while waiting; refused (only the
        // refuse cue) on a row that is not waiting.
        void try_rebind(const kv::InputEvent& event);
        // Re-reads both slot texts.
        void refresh();

        kv::Control* focus_control() const override;
        std::vector<kv::Control*> focus_group() const override;

    protected:
        void _input(const kv::InputEvent& event) override;
        void _exit_tree() override;

    private:
        friend class SettingsRows;
        void build_();
        void slot_pressed_(const std::string& device);
        void end_wait_();
        void offer_(const kv::InputEvent& event);
        void clear_box_();
        void focus_key_later_();

        std::string waiting_device_;
        std::optional<Pending> pending_;
    };

    // The row of the entry's kind, with the interface sounds wired; null for another kind.
    static std::unique_ptr<RowBase> build(const SettingsEntry& entry, std::shared_ptr<SettingsStore> store,
                                          const Tokens* tokens = nullptr, bool compact = false);
    static std::unique_ptr<SliderRow> slider_row(const SettingsEntry& entry, std::shared_ptr<SettingsStore> store,
                                                 const Tokens* tokens = nullptr, bool compact = false);
    static std::unique_ptr<OptionsRow> options_row(const SettingsEntry& entry, std::shared_ptr<SettingsStore> store,
                                                   const Tokens* tokens = nullptr, bool compact = false);
    static std::unique_ptr<ToggleRow> toggle_row(const SettingsEntry& entry, std::shared_ptr<SettingsStore> store,
                                                 const Tokens* tokens = nullptr, bool compact = false);
    static std::unique_ptr<ActionRow> action_row(const SettingsEntry& entry, std::shared_ptr<SettingsStore> store,
                                                 const Tokens* tokens = nullptr, bool compact = false);
    static std::unique_ptr<InfoRow> info_row(const SettingsEntry& entry, std::shared_ptr<SettingsStore> store,
                                             const Tokens* tokens = nullptr, bool compact = false);
    static std::unique_ptr<BindingsRow> bindings_row(const SettingsEntry& entry, std::shared_ptr<SettingsStore> store,
                                                     const Tokens* tokens = nullptr, bool compact = false);

    // The row's focus control / group; null or empty for a node that is no row.
    static kv::Control* focus_control_of(const kv::Node* row);
    static std::vector<kv::Control*> focus_group_of(const kv::Node* row);
};

} // namespace korvane
