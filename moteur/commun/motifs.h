// Regular expressions with Unicode classes (PCRE2, UTF + UCP): `\b`, `\w`
// and case folding follow Unicode, which the French patterns need.
//
// A Motif is declared once, usually as a function-local static, and
// compiled (with the JIT when available) on its first use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct pcre2_real_code_8;

namespace tarvik {

struct Correspondance {
    std::size_t debut = 0;  // byte offsets into the subject
    std::size_t fin = 0;
    // Each capture group's text, or nothing when that group did not take part.
    std::vector<std::optional<std::string>> groupes;
};

class Motif {
public:
    enum Option : std::uint32_t {
        aucune = 0,
        sans_casse = 1u << 0,   // case-insensitive
        multiligne = 1u << 1,   // ^ and $ at line ends
    };

    explicit Motif(std::string source, std::uint32_t options = aucune);
    ~Motif();
    Motif(const Motif&) = delete;
    Motif& operator=(const Motif&) = delete;

    bool cherche(std::string_view sujet) const;
    std::optional<Correspondance> premiere(std::string_view sujet, std::size_t depuis = 0) const;
    std::vector<Correspondance> toutes(std::string_view sujet) const;
    // Every match replaced by `remplacement` (literal text, no group references).
    std::string remplacer_tout(std::string_view sujet, std::string_view remplacement) const;

    const std::string& source() const { return source_; }

private:
    const pcre2_real_code_8* compile() const;

    std::string source_;
    std::uint32_t options_;
    mutable std::once_flag compile_une_fois_;
    mutable pcre2_real_code_8* code_ = nullptr;
};

}  // namespace tarvik
