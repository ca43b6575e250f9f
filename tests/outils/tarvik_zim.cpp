// tarvik-zim: the ZIM reader from the shell, for tests and for looking into
// an archive. A test tool, never installed.
//
//   tarvik-zim entete F | entree F I | suivre F I | entrees F
//              | chercher F NS CHEMIN | meta F CLE | titre F P | titres F
//              | contenu F I | blob F C B
//              | texte | corps | plier | passages TITRE   (HTML on standard input)
//              | passages-wikipedia DONNEES fr|en QUESTION
//              | titres-trouves F TEXTE | textes-trouves DONNEES FICHIER TEXTE
//
// One JSON value per line on standard output (contenu and blob: the raw
// bytes; the text subcommands are those of tarvik-texte). A failure prints the error's whole text as the last line and exits
// with 1; bad arguments print the usage on standard error and exit with 2.
#include <charconv>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "moteur/commun/erreur.h"
#include "moteur/wikipedia/passages_wikipedia.h"
#include "moteur/wikipedia/recherche_texte.h"
#include "moteur/wikipedia/recherche_titres.h"
#include "moteur/zim/zim.h"
#include "tests/outils/zim_texte.h"

using namespace tarvik;
using namespace tarvik::zim;
using nlohmann::ordered_json;

namespace {

constexpr const char* USAGE =
    "usage: tarvik-zim entete F | entree F I | suivre F I | entrees F | chercher F NS CHEMIN\n"
    "                  | meta F CLE | titre F P | titres F | contenu F I | blob F C B\n"
    "                  | texte | corps | plier | passages TITRE  (HTML on standard input)\n"
    "                  | passages-wikipedia DONNEES fr|en QUESTION\n"
    "                  | titres-trouves F TEXTE | textes-trouves DONNEES FICHIER TEXTE\n";

struct MauvaisArguments {};

std::uint32_t nombre(std::string_view s) {
    std::uint32_t v = 0;
    const auto [fin, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc{} || fin != s.data() + s.size()) throw MauvaisArguments{};
    return v;
}

void ligne(const ordered_json& j) {
    std::cout << j.dump(-1, ' ', false, ordered_json::error_handler_t::replace) << '\n';
}

void octets(const std::string& s) { std::cout.write(s.data(), static_cast<std::streamsize>(s.size())); }

ordered_json entree_json(const ArchiveZim& a, const EntreeZim& e) {
    const bool contenu = e.genre == GenreEntree::contenu;
    ordered_json j;
    j["index"] = e.index;
    j["espace"] = std::string(1, e.espace);
    j["chemin"] = e.chemin;
    j["titre"] = e.titre;
    j["genre"] = contenu ? "contenu" : e.genre == GenreEntree::redirection ? "redirection" : "autre";
    // A content entry's MIME index names a string of the list (null when it lies beyond it).
    j["type_mime"] = contenu && e.type_mime < a.types_mime().size() ? ordered_json(a.types_mime()[e.type_mime])
                                                                   : ordered_json(nullptr);
    j["cluster"] = contenu ? ordered_json(e.cluster) : ordered_json(nullptr);
    j["blob"] = contenu ? ordered_json(e.blob) : ordered_json(nullptr);
    j["cible"] = e.genre == GenreEntree::redirection ? ordered_json(e.cible) : ordered_json(nullptr);
    return j;
}

ordered_json entete_json(const ArchiveZim& a) {
    const EnteteZim& h = a.entete();
    static constexpr char hex[] = "0123456789abcdef";
    std::string uuid;
    for (const std::uint8_t o : h.uuid) {
        uuid.push_back(hex[o >> 4]);
        uuid.push_back(hex[o & 15]);
    }
    const ListeTitres& l = a.liste_titres();
    const char* liste = l.forme == ListeTitres::Forme::blob     ? (l.v0 ? "v0" : "v1")
                        : l.forme == ListeTitres::Forme::entete ? "entete"
                                                                : "aucune";
    ordered_json j;
    j["version_majeure"] = h.version_majeure;
    j["version_mineure"] = h.version_mineure;
    j["uuid"] = uuid;
    j["entrees"] = h.nombre_entrees;
    j["clusters"] = h.nombre_clusters;
    j["espace_contenu"] = std::string(1, a.espace_contenu());
    j["page_principale"] = h.page_principale ? ordered_json(*h.page_principale) : ordered_json(nullptr);
    j["types_mime"] = a.types_mime();
    j["liste"] = liste;
    j["positions"] = l.positions();
    return j;
}

int executer(const std::vector<std::string_view>& args) {
    if (args.size() < 2) throw MauvaisArguments{};
    const std::string_view commande = args[0];
    const auto attendre = [&](std::size_t n) {
        if (args.size() != n) throw MauvaisArguments{};
    };
    static const std::vector<std::pair<std::string_view, std::size_t>> connues{
        {"entete", 2}, {"entree", 3},   {"suivre", 3}, {"entrees", 2}, {"chercher", 4},
        {"meta", 3},   {"titre", 3},    {"titres", 2}, {"contenu", 3}, {"blob", 4}};
    bool connue = false;
    for (const auto& [nom, n] : connues)
        if (nom == commande) {
            attendre(n);
            connue = true;
        }
    if (!connue) throw MauvaisArguments{};
    if (commande == "chercher" && args[2].size() != 1) throw MauvaisArguments{};
    // Arguments are checked before the archive is opened.
    std::vector<std::uint32_t> n;
    if (commande == "entree" || commande == "suivre" || commande == "titre" || commande == "contenu")
        n.push_back(nombre(args[2]));
    if (commande == "blob") n = {nombre(args[2]), nombre(args[3])};

    const ArchiveZim a = ouvrir_zim(std::string(args[1]));
    if (commande == "entete") ligne(entete_json(a));
    else if (commande == "entree") ligne(entree_json(a, lire_entree_zim(a, n[0])));
    else if (commande == "suivre") ligne(entree_json(a, suivre_redirections_zim(a, lire_entree_zim(a, n[0]))));
    else if (commande == "entrees") {
        for (std::uint32_t i = 0; i < a.entete().nombre_entrees; ++i) ligne(entree_json(a, lire_entree_zim(a, i)));
    } else if (commande == "chercher") {
        const auto i = chercher_entree_zim(a, args[2][0], args[3]);
        ligne(i ? ordered_json(*i) : ordered_json(nullptr));
    } else if (commande == "meta") {
        const auto v = metadonnee_zim(a, args[2]);
        ligne(v ? ordered_json(*v) : ordered_json(nullptr));
    } else if (commande == "titre") ligne(entree_par_titre(a, n[0]));
    else if (commande == "titres") {
        for (std::uint32_t p = 0; p < a.liste_titres().positions(); ++p) ligne(entree_par_titre(a, p));
    } else if (commande == "contenu") octets(contenu_entree_zim(a, lire_entree_zim(a, n[0])));
    else if (commande == "blob") octets(lire_blob_zim(a, n[0], n[1]));
    return 0;
}

// The assistant's excerpts from the installed archives of DONNEES/wikipedia
// (indexes under DONNEES/index), as one JSON array of passages.
std::optional<int> passages_wikipedia(const std::vector<std::string_view>& args) {
    if (args.empty() || args[0] != "passages-wikipedia") return std::nullopt;
    if (args.size() != 4 || (args[2] != "fr" && args[2] != "en")) throw MauvaisArguments{};
    const fs::path donnees{std::string(args[1])};
    std::vector<fs::path> chemins;
    for (const auto& f : wikipedia::archives_wikipedia(donnees)) chemins.push_back(donnees / "wikipedia" / f);
    const auto archives = wikipedia::wikipedias_disponibles(chemins, donnees / "index");
    const Langue langue = args[2] == "en" ? Langue::anglais : Langue::francais;
    auto liste = ordered_json::array();
    for (const auto& p : wikipedia::passages_wikipedia(args[3], langue, archives)) {
        ordered_json o;
        o["id"] = p.id;
        o["document_id"] = p.document_id;
        o["titre"] = p.titre;
        o["annee"] = p.annee ? ordered_json(*p.annee) : ordered_json(nullptr);
        o["langue"] = p.langue;
        o["page"] = p.page ? ordered_json(*p.page) : ordered_json(nullptr);
        o["repere"] = p.repere ? ordered_json(*p.repere) : ordered_json(nullptr);
        o["texte"] = p.texte;
        o["score"] = p.score;
        liste.push_back(std::move(o));
    }
    ligne(liste);
    return 0;
}

// The searches: one JSON result a line, then the entries the title search
// read ({"lectures": n}). Nothing for any other subcommand.
std::optional<int> commande_recherche(const std::vector<std::string_view>& args) {
    if (args.empty() || (args[0] != "titres-trouves" && args[0] != "textes-trouves")) return std::nullopt;
    if (args[0] == "titres-trouves") {
        if (args.size() != 3) throw MauvaisArguments{};
        wikipedia::MesureTitres mesure;
        for (const auto& t : wikipedia::chercher_titres_zim(ouvrir_zim(std::string(args[1])), args[2], &mesure))
            ligne(wikipedia::titre_trouve_json(t));
        ligne({{"lectures", mesure.lectures}});
        return 0;
    }
    if (args.size() != 4) throw MauvaisArguments{};
    wikipedia::EtatWikipedia etat{std::string(args[1])};
    for (const auto& r : wikipedia::chercher_texte_zim(etat, args[2], args[3]))
        ligne(wikipedia::resultat_texte_json(r));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    if (auto statut = outils::commande_texte_zim(std::vector<std::string>(argv + 1, argv + argc), std::cin, std::cout,
                                                 std::cerr))
        return *statut;
    try {
        if (const auto statut = passages_wikipedia(args)) return *statut;
        if (auto statut = commande_recherche(args)) return *statut;
        return executer(args);
    } catch (const MauvaisArguments&) {
        std::cerr << USAGE;
        return 2;
    } catch (const Erreur& e) {
        std::cout << e.texte(Langue::francais) << '\n';
        return 1;
    }
}
