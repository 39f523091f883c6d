#include "core/dose.h"

#include <optional>
#include <string>

#include "core/data.h"
#include "core/interpolation.h"

namespace tolvane {
namespace {

// Upper-case form of a UTF-8 string as far as it can equal an ASCII key.
// Full Unicode upper-casing maps only these non-ASCII code points to ASCII
// text; any other non-ASCII code point keeps the result non-ASCII, so the
// string cannot name a geometry (none is returned then, as for bad UTF-8).
std::optional<std::string> ascii_upper(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : static_cast<char>(c));
            ++i;
            continue;
        }
        std::size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
        if (len == 0 || i + len > text.size()) return std::nullopt;
        char32_t cp = c & (0xFF >> (len + 1));
        for (std::size_t j = 1; j < len; ++j) {
            const auto cc = static_cast<unsigned char>(text[i + j]);
            if ((cc & 0xC0) != 0x80) return std::nullopt;
            cp = (cp << 6) | (cc & 0x3F);
        }
        i += len;
        switch (cp) {
            case 0x00DF: out += "SS"; break;   // sharp s
            case 0x0131: out += "I"; break;    // dotless i
            case 0x017F: out += "S"; break;    // long s
            case 0xFB00: out += "FF"; break;   // ligatures
            case 0xFB01: out += "FI"; break;
            case 0xFB02: out += "FL"; break;
            case 0xFB03: out += "FFI"; break;
            case 0xFB04: out += "FFL"; break;
            case 0xFB05: out += "ST"; break;
            case 0xFB06: out += "ST"; break;
            default: return std::nullopt;
        }
    }
    return out;
}

}  // namespace

Result<double> dose_coefficient(double energy_ev, Particle particle, std::string_view geometry) {
    std::optional<CurveRecord> record;
    if (auto key = ascii_upper(geometry)) record = find_dose_record(particle, *key);
    if (!record) return CalcError::unknown_geometry(std::string(geometry));
    if (auto value = interpolate(record->energies, record->values, energy_ev)) return *value;
    std::string name(particle_name(particle));
    name += " dose ";
    name += geometry;
    return CalcError::energy_out_of_range(std::move(name), energy_ev, record->energies.front(),
                                          record->energies.back());
}

}  // namespace tolvane
