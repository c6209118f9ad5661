/*
 * Compares full-size PNG captures with small stored references, and can rewrite those references.
 * Checking and updating pass captures through the same block averaging, so a stored reference and
 * a later capture are reduced in the same way. The file name is the only link between the two
 * folders. A picture that can't be loaded becomes one verdict when checking, but ends an update at
 * once.
 */
#include "src/harness/screen_reference.h"

#include <algorithm>
#include <cstdlib>

#include "engine/core/format.h"
#include "engine/io/file_io.h"

namespace korvane {

namespace {

// The name needs at least one character before the extension, and the match is case-sensitive.
bool is_png(const std::string& name) { return name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0; }

std::vector<std::string> pngs_in(const std::string& folder) {
    std::vector<std::string> out;
    for (const std::string& name : kv::list_dir(folder))
        if (is_png(name)) out.push_back(name);
    return out;
}

} // namespace

int ScreenReference::shrink_factor(int width) {
    // Division rounded up: 1280 gives 1599 / 320 = 4, while 1281 gives 1600 / 320 = 5, because a
    // factor of 4 would leave more than 320 pixels. A width of 0 is raised to 1.
    return std::max(1, (width + REFERENCE_WIDTH_PX - 1) / REFERENCE_WIDTH_PX);
}

kv::Image ScreenReference::shrink(const kv::Image& image, int factor) {
    // A factor of 0 would divide by zero on the next line.
    factor = std::max(factor, 1);
    // Columns and rows that don't fill a block are dropped: 1283 wide by 4 gives 320, and the last
    // 3 columns are not read.
    const int w = image.width() / factor, h = image.height() / factor;
    kv::Image out(w, h);
    const int n = factor * factor;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int sum[4] = {0, 0, 0, 0};
            for (int dy = 0; dy < factor; ++dy)
                for (int dx = 0; dx < factor; ++dx) {
                    const glm::u8vec4 p = image.pixel(x * factor + dx, y * factor + dy);
                    for (int c = 0; c < 4; ++c)
                        sum[c] += p[c];
                }
            // Adding half the divisor rounds to the nearest value: a sum of 40 over 16 pixels
            // gives 48 / 16 = 3, where plain division would give 2.
            out.set_pixel(
                x, y,
                glm::u8vec4((sum[0] + n / 2) / n, (sum[1] + n / 2) / n, (sum[2] + n / 2) / n, (sum[3] + n / 2) / n));
        }
    return out;
}

ScreenReference::Difference ScreenReference::compare(const kv::Image& a, const kv::Image& b) {
    Difference d;
    // Empty pictures are refused too, since the shares below divide by the pixel count.
    if (a.width() != b.width() || a.height() != b.height() || a.empty()) {
        d.same_size = false;
        return d;
    }
    double total = 0.0;
    long large = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const glm::u8vec4 p = a.pixel(x, y), q = b.pixel(x, y);
            // Every channel difference goes into the mean, but a pixel counts as far off at most
            // once, by its worst channel. Alpha is left out of both.
            int worst = 0;
            for (int c = 0; c < 3; ++c) {
                const int diff = std::abs(int(p[c]) - int(q[c]));
                total += diff;
                worst = std::max(worst, diff);
            }
            if (worst > LARGE_DIFF) ++large;
        }
    const double pixels = double(a.width()) * double(a.height());
    d.mean = total / (3.0 * pixels);
    d.large_share = double(large) / pixels;
    return d;
}

std::vector<ScreenReference::Verdict> ScreenReference::check(const std::string& captures, const std::string& refs) {
    std::vector<Verdict> out;
    const std::vector<std::string> shot = pngs_in(captures), kept = pngs_in(refs);
    for (const std::string& name : kept) {
        Verdict v;
        v.name = name;
        std::optional<kv::Image> ref = kv::Image::load(kv::path_join(refs, name));
        std::optional<kv::Image> capture = kv::Image::load(kv::path_join(captures, name));
        if (!ref) {
            v.problem = "the reference cannot be read";
        } else if (!capture) {
            v.problem = "no capture of that name";
        } else {
            v.difference = compare(shrink(*capture), *ref);
            // Needed only for the message, which restates the size that shrink gave the capture.
            const int factor = shrink_factor(capture->width());
            if (!v.difference.same_size)
                v.problem =
                    kv::str_format("the shrunk capture is %dx%d, the reference %dx%d", capture->width() / factor,
                                   capture->height() / factor, ref->width(), ref->height());
            else if (const bool pulsing = std::find(PULSING.begin(), PULSING.end(), name) != PULSING.end();
                     !v.difference.within(pulsing))
                v.problem =
                    kv::str_format("differs: mean %.2f (at most %.2f), %.4f of the pixels far off (at most %.4f)",
                                   v.difference.mean, pulsing ? PULSING_MAX_MEAN_DIFF : MAX_MEAN_DIFF,
                                   v.difference.large_share, pulsing ? PULSING_MAX_LARGE_SHARE : MAX_LARGE_SHARE);
        }
        out.push_back(std::move(v));
    }
    for (const std::string& name : shot)
        if (std::find(kept.begin(), kept.end(), name) == kept.end()) out.push_back({name, "has no reference", {}});
    // Captures without a reference were appended after the others, so the sort is what puts them
    // in name order.
    std::sort(out.begin(), out.end(), [](const Verdict& a, const Verdict& b) { return a.name < b.name; });
    return out;
}

std::optional<std::vector<std::string>> ScreenReference::update(const std::string& captures, const std::string& refs,
                                                                std::string* problem, bool keep_others) {
    const std::vector<std::string> shot = pngs_in(captures);
    // Stopping here also protects the stored references: with no captures, the clean-up at the end
    // would delete them all.
    if (shot.empty()) {
        if (problem) *problem = "no capture in " + captures;
        return std::nullopt;
    }
    if (!kv::make_dirs(refs)) {
        if (problem) *problem = "cannot make " + refs;
        return std::nullopt;
    }
    std::vector<std::string> written;
    for (const std::string& name : shot) {
        std::optional<kv::Image> capture = kv::Image::load(kv::path_join(captures, name));
        // A failure leaves the references written so far in place, but comes before the clean-up,
        // so no old one has been removed.
        if (!capture || !shrink(*capture).save_png(kv::path_join(refs, name))) {
            if (problem) *problem = "cannot shrink " + name;
            return std::nullopt;
        }
        written.push_back(name);
    }
    if (keep_others) return written;
    for (const std::string& name : pngs_in(refs))
        if (std::find(shot.begin(), shot.end(), name) == shot.end()) kv::remove_file(kv::path_join(refs, name));
    return written;
}

} // namespace korvane
