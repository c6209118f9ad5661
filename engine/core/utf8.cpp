/*
 * Converts between UTF-8 and code points, and folds text for loose matching. utf8_decode has no
 * failure result: where no valid sequence starts, it emits U+FFFD and goes on at the next byte.
 * Length, prefix and matching all start from that decoded form, so they work in code points and
 * treat a bad byte as one U+FFFD. Matching then folds case and accents one code point at a time,
 * which keeps the count unchanged.
 */
#include "engine/core/utf8.h"

namespace kv {

std::u32string utf8_decode(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = (unsigned char)s[i];
        int len = 0;
        char32_t cp = 0;
        if (c < 0x80) {
            out.push_back(c);
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // A sequence cut off by the end of the text skips one byte only: E2 82 gives two U+FFFD,
        // one for each byte.
        if (i + size_t(len) > s.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            unsigned char cc = (unsigned char)s[i + size_t(k)];
            // Continuation bytes have 10 as their top bits; the other six bits are added to cp.
            if ((cc & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are refused.
        static const char32_t min_for_len[5] = {0, 0, 0x80, 0x800, 0x10000};
        // C0 80 decodes to 0, below the minimum of 0x80 for two bytes, so it is refused.
        if (!ok || cp < min_for_len[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += size_t(len);
    }
    return out;
}

void utf8_append(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        // U+00E9 splits into 3 and 0x29, giving C3 A9.
        out.push_back(char(0xC0 | (cp >> 6)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(char(0xE0 | (cp >> 12)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (cp >> 18)));
        out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
}

std::string utf8_encode(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t cp : text)
        utf8_append(out, cp);
    return out;
}

size_t utf8_length(std::string_view text) { return utf8_decode(text).size(); }

std::string utf8_prefix(std::string_view text, size_t count) {
    std::u32string cps = utf8_decode(text);
    // Cutting between code points never splits a byte sequence, though a letter may lose a
    // combining mark that follows it.
    if (cps.size() > count) cps.resize(count);
    return utf8_encode(cps);
}

char32_t fold_case(char32_t cp) {
    if (cp >= 'A' && cp <= 'Z') return cp + 32;
    // 0xD7 is the multiplication sign, which has no case.
    if ((cp >= 0xC0 && cp <= 0xDE) && cp != 0xD7) return cp + 32;
    if (cp >= 0x100 && cp <= 0x17F) {
        // Latin Extended-A pairs upper/lower at even/odd, with a shifted run at 0x139-0x148 and 0x179-0x17E.
        if ((cp >= 0x139 && cp <= 0x148) || (cp >= 0x179 && cp <= 0x17E)) return (cp % 2 == 1) ? cp + 1 : cp;
        if (cp == 0x178) return 0xFF;
        // U+0130 is the dotted capital I; the even/odd rule below would turn it into the dotless
        // 0x131.
        if (cp == 0x130) return 'i';
        if (cp < 0x138 || (cp >= 0x14A && cp <= 0x177)) return (cp % 2 == 0) ? cp + 1 : cp;
    }
    return cp;
}

char32_t fold_accent(char32_t cp) {
    // Case goes first, so one Latin-1 table row serves both cases: 0xC9 becomes 0xE9, whose entry
    // at index 9 is e.
    cp = fold_case(cp);
    if (cp < 0xE0) return cp;
    if (cp <= 0xFF) {
        static const char* latin1 = "aaaaaaaceeeeiiiidnooooo/ouuuuyty";
        char32_t base = char32_t((unsigned char)latin1[cp - 0xE0]);
        if (cp == 0xE6 || cp == 0xF0 || cp == 0xF7 || cp == 0xFE) return cp; // æ ð ÷ þ stay
        return base;
    }
    if (cp >= 0x100 && cp <= 0x17F) {
        static const char* ext_a = "aaaaaaccccccccddddeeeeeeeeeegggggggghhhhiiiiiiiiii??jjkkklllllll"
                                   "lllnnnnnnnnnoooooo??rrrrrrssssssssttttttuuuuuuuuuuuuwwyyyzzzzzzs";
        // The table holds one entry for each code point from 0x100 to 0x17F, so an edit must keep
        // all 128 in place.
        char32_t base = char32_t((unsigned char)ext_a[cp - 0x100]);
        if (base == '?') return cp; // ligatures (ĳ, œ) stay
        return base;
    }
    return cp;
}

std::u32string fold_for_match(std::string_view text) {
    std::u32string cps = utf8_decode(text);
    for (auto& cp : cps)
        cp = fold_accent(cp);
    return cps;
}

std::string fold_for_match_utf8(std::string_view text) { return utf8_encode(fold_for_match(text)); }

} // namespace kv
