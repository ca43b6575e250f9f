// PCRE2 behind a small interface; patterns are program constants, so a
// pattern that does not compile is a programming error reported as Erreur.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "moteur/commun/motifs.h"

#include <pcre2.h>

#include "moteur/commun/erreur.h"

namespace tarvik {

namespace {

struct LibereDonnees {
    void operator()(pcre2_match_data* d) const { pcre2_match_data_free(d); }
};
using Donnees = std::unique_ptr<pcre2_match_data, LibereDonnees>;

}  // namespace

Motif::Motif(std::string source, std::uint32_t options) : source_(std::move(source)), options_(options) {}

Motif::~Motif() {
    if (code_) pcre2_code_free(code_);
}

const pcre2_code* Motif::compile() const {
    std::call_once(compile_une_fois_, [this] {
        std::uint32_t drapeaux = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;
        if (options_ & sans_casse) drapeaux |= PCRE2_CASELESS;
        if (options_ & multiligne) drapeaux |= PCRE2_MULTILINE;
        int code_erreur = 0;
        PCRE2_SIZE position = 0;
        code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source_.data()), source_.size(), drapeaux,
                              &code_erreur, &position, nullptr);
        if (code_) pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE);  // interpreted when JIT is absent
    });
    if (!code_) throw Erreur("motif invalide : " + source_);
    return code_;
}

std::optional<Correspondance> Motif::premiere(std::string_view sujet, std::size_t depuis) const {
    const pcre2_code* code = compile();
    Donnees donnees(pcre2_match_data_create_from_pattern(code, nullptr));
    const int n = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(sujet.data()), sujet.size(), depuis, 0,
                              donnees.get(), nullptr);
    if (n == PCRE2_ERROR_NOMATCH) return std::nullopt;
    if (n < 0) throw Erreur("recherche du motif " + source_ + " : code " + std::to_string(n));
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(donnees.get());
    Correspondance c{ov[0], ov[1], {}};
    const std::uint32_t paires = pcre2_get_ovector_count(donnees.get());
    for (std::uint32_t g = 1; g < paires; ++g) {
        if (ov[2 * g] == PCRE2_UNSET) c.groupes.emplace_back(std::nullopt);
        else c.groupes.emplace_back(std::string(sujet.substr(ov[2 * g], ov[2 * g + 1] - ov[2 * g])));
    }
    return c;
}

bool Motif::cherche(std::string_view sujet) const { return premiere(sujet).has_value(); }

std::vector<Correspondance> Motif::toutes(std::string_view sujet) const {
    std::vector<Correspondance> liste;
    std::size_t depuis = 0;
    while (depuis <= sujet.size()) {
        auto c = premiere(sujet, depuis);
        if (!c) break;
        depuis = c->fin;
        if (c->fin == c->debut) {
            // An empty match: step over one whole UTF-8 character.
            ++depuis;
            while (depuis < sujet.size() && (static_cast<unsigned char>(sujet[depuis]) & 0xC0) == 0x80) ++depuis;
        }
        liste.push_back(std::move(*c));
    }
    return liste;
}

std::string Motif::remplacer_tout(std::string_view sujet, std::string_view remplacement) const {
    std::string sortie;
    std::size_t copie = 0;
    for (const Correspondance& c : toutes(sujet)) {
        sortie.append(sujet.substr(copie, c.debut - copie));
        sortie.append(remplacement);
        copie = c.fin;
    }
    sortie.append(sujet.substr(copie));
    return sortie;
}

}  // namespace tarvik
