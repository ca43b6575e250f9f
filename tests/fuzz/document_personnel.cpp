// Fuzz target of the user's own text documents and titles: any bytes decode
// to valid UTF-8 whose passages are valid UTF-8 of 80 bytes or more; the
// same bytes taken as a title give an id of "perso-" and a slug of lower-case
// letters, digits and single inner hyphens, at most 50 characters; the
// registry written from rows of those bytes reads back the same rows.
//
// Seeds in corpus/document_personnel: a Markdown guide with numbered
// sections, the same text converted by iconv to windows-1252 and to UTF-16
// with its byte-order mark, and a UTF-8 file with a byte-order mark.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz.h"
#include "moteur/bibliotheque/extraction.h"
#include "moteur/bibliotheque/index_personnel.h"
#include "moteur/bibliotheque/sources.h"

namespace b = tarvik::bibliotheque;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string texte = b::decoder_texte(tarvik::fuzz::octets(data, size));
    if (!tarvik::est_utf8_valide(texte)) tarvik::fuzz::defaut("texte décodé non UTF-8");
    for (const auto& p : b::passages_du_texte(texte)) {
        if (p.texte.size() < 80 || !tarvik::est_utf8_valide(p.texte)) tarvik::fuzz::defaut("passage invalide");
        if (p.repere) tarvik::fuzz::defaut("repère d'un document personnel");
    }

    const std::string slug = b::slug_document(tarvik::fuzz::texte(data, std::min<size_t>(size, 4096)));
    if (slug.empty() || slug.size() > 50 || slug.front() == '-' || slug.back() == '-' ||
        slug.find("--") != std::string::npos)
        tarvik::fuzz::defaut("slug mal formé");
    for (char c : slug)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) tarvik::fuzz::defaut("slug hors alphabet");

    tarvik::fuzz::Lecteur lecteur(data, size);
    std::vector<b::Source> lignes;
    while (!lecteur.fini() && lignes.size() < 8) {
        b::Source s;
        for (auto& champ : s.champs) champ = lecteur.texte();
        lignes.push_back(std::move(s));
    }
    const std::string registre = b::texte_registre(lignes);
    if (lignes.empty()) {
        if (!registre.empty()) tarvik::fuzz::defaut("registre vide non vide");
        return 0;
    }
    std::vector<b::Source> relues;
    try {
        relues = b::sources_du_csv(registre);
    } catch (const tarvik::Erreur&) {
        tarvik::fuzz::defaut("registre écrit illisible");
    }
    if (relues.size() != lignes.size()) tarvik::fuzz::defaut("registre relu : nombre de lignes");
    for (std::size_t i = 0; i < lignes.size(); ++i)
        if (relues[i].champs != lignes[i].champs) tarvik::fuzz::defaut("registre relu différent");
    return 0;
}
