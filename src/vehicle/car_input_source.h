#pragma once
// Where the car takes its controls from, one CarInput per physics step.
//
// Three kinds of source are accepted (see CarController::set_input_source):
// - nothing: the car's own HumanInput;
// - a callable taking no argument, or taking the car;
// - an object implementing CarInputReader (its read_parameter_count() says whether the
//   car is passed to read()).
// A CarInputSource is the stored form of any of them: one callable plus the number of
// arguments to pass (0, or 1 meaning the car is passed). A source may stop being usable
// (its owner's lifetime ended, its object is gone); reading it then gives an empty input,
// as does a callable whose result is not a CarInput.

#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

#include "engine/core/lifetime.h"
#include "src/vehicle/car_input.h"

namespace korvane {

class CarController;

// An object source: the car calls read() once per physics step.
class CarInputReader {
public:
    virtual ~CarInputReader() = default;
    // 0: read() is called without the car (it receives nullptr); 1: with the car.
    virtual int read_parameter_count() const { return 1; }
    // Nothing means "no usable input this step".
    virtual std::optional<CarInput> read(CarController* car) = 0;
};

class CarInputSource {
public:
    using Call = std::function<std::optional<CarInput>(CarController*)>;

    // An empty source: not a callable, refused by the car.
    CarInputSource() = default;

    // A callable taking no argument or taking the car (as a reference or a pointer). Its
    // result is used when it is a CarInput (or an optional holding one); any other result
    // type gives an empty input. An empty std::function gives an empty source.
    template <class F>
    requires(!std::is_same_v<std::decay_t<F>, CarInputSource>) static CarInputSource callable(F fn) {
        CarInputSource s;
        if constexpr (is_nullable<F>::value) {
            if (!fn) return s;
        }
        if constexpr (std::invocable<F&>) {
            s.arg_count_ = 0;
            s.call_ = [fn = std::move(fn)](CarController*) mutable { return invoke_input(fn); };
        } else if constexpr (std::invocable<F&, CarController&>) {
            s.arg_count_ = 1;
            s.call_ = [fn = std::move(fn)](CarController* car) mutable -> std::optional<CarInput> {
                if (car == nullptr) return std::nullopt;
                return invoke_input(fn, *car);
            };
        } else {
            static_assert(std::invocable<F&, CarController*>, "an input source callable takes nothing or the car");
            s.arg_count_ = 1;
            s.call_ = [fn = std::move(fn)](CarController* car) mutable { return invoke_input(fn, car); };
        }
        return s;
    }

    // The same, usable only while `owner` lives (as signal connections made with an owner).
    template <class F> static CarInputSource callable(const kv::Lifetime& owner, F fn) {
        CarInputSource s = callable(std::move(fn));
        if (s.call_) s.owner_ = owner.token(), s.has_owner_ = true;
        return s;
    }

    // An object source, kept alive by the source. A null object gives an empty source.
    static CarInputSource object(std::shared_ptr<CarInputReader> reader);

    // A callable is stored (it may still have become unusable).
    bool is_callable() const { return static_cast<bool>(call_); }
    // Stored and its owner, if any, still alive.
    bool is_usable() const;
    int arg_count() const { return arg_count_; }
    // The object behind an object source, while it is one.
    std::shared_ptr<CarInputReader> reader() const { return reader_; }

    // One read: the callable's CarInput, or nothing when unusable or not a CarInput.
    std::optional<CarInput> read(CarController& car) const;

private:
    // Callables that may hold nothing: std::function and plain function pointers.
    template <class T> struct is_nullable : std::is_pointer<T> {};
    template <class R, class... A> struct is_nullable<std::function<R(A...)>> : std::true_type {};

    // Calls fn and keeps its result only when it is a CarInput (plain or optional).
    template <class Fn, class... A> static std::optional<CarInput> invoke_input(Fn& fn, A&&... args) {
        using R = std::decay_t<std::invoke_result_t<Fn&, A...>>;
        if constexpr (std::is_same_v<R, CarInput> || std::is_same_v<R, std::optional<CarInput>>) {
            return fn(std::forward<A>(args)...);
        } else {
            fn(std::forward<A>(args)...);
            return std::nullopt;
        }
    }

    Call call_;
    int arg_count_ = 0;
    std::shared_ptr<CarInputReader> reader_;
    std::weak_ptr<void> owner_;
    bool has_owner_ = false;
};

} // namespace korvane
