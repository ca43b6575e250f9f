// Strict reading of a law file over toml++: the parser gives the tree, and
// each table is then matched against the keys its record declares, so that
// a misspelt key or a bare TOML date refuses the text instead of vanishing.
#include "moteur/juridiction/fiches_loi.h"

#include <toml++/toml.h>

#include <algorithm>
#include <array>
#include <initializer_list>

#include "moteur/commun/erreur.h"
#include "moteur/commun/texte.h"

namespace tarvik::juridiction {

namespace {

std::string position(const toml::source_region& region) {
    const auto& debut = region.begin;
    if (!debut) return {};
    return " (ligne " + std::to_string(debut.line) + ", colonne " + std::to_string(debut.column) + ")";
}

std::string nom_type(toml::node_type type) {
    switch (type) {
        case toml::node_type::string: return "un texte";
        case toml::node_type::integer: return "un entier";
        case toml::node_type::floating_point: return "un nombre décimal";
        case toml::node_type::boolean: return "un booléen";
        case toml::node_type::date: return "une date TOML";
        case toml::node_type::time: return "une heure TOML";
        case toml::node_type::date_time: return "une date et heure TOML";
        case toml::node_type::array: return "un tableau";
        case toml::node_type::table: return "une table";
        case toml::node_type::none: break;
    }
    return "rien";
}

// One table read as one record: every key declared, every required key met.
class Table {
public:
    Table(const toml::table& table, std::string chemin, std::string_view record,
          std::initializer_list<std::string_view> cles)
        : table_(table), chemin_(std::move(chemin)), record_(record), cles_(cles) {
        // The first undeclared key in the order of the text.
        const toml::key* premiere = nullptr;
        for (const auto& [cle, noeud] : table_) {
            if (std::find(cles_.begin(), cles_.end(), cle.str()) != cles_.end()) continue;
            if (!premiere || cle.source().begin < premiere->source().begin) premiere = &cle;
        }
        if (premiere) {
            std::string admises;
            for (const auto c : cles_) admises += (admises.empty() ? "" : ", ") + std::string(c);
            throw Erreur("clé « " + std::string(premiere->str()) + " » non déclarée dans " + record_ + lieu() +
                         " (clés admises : " + admises + ")" + position(premiere->source()));
        }
    }

    const toml::node* noeud(std::string_view cle) const { return table_.get(cle); }

    const toml::node& requis(std::string_view cle) const {
        const toml::node* n = noeud(cle);
        if (!n) throw Erreur("clé « " + std::string(cle) + " » manquante dans " + record_ + lieu() + position(table_.source()));
        return *n;
    }

    std::string texte(std::string_view cle) const { return en_texte(cle, requis(cle)); }

    std::optional<std::string> texte_optionnel(std::string_view cle) const {
        const toml::node* n = noeud(cle);
        if (!n) return std::nullopt;
        return en_texte(cle, *n);
    }

    bool booleen(std::string_view cle) const {
        const toml::node* n = noeud(cle);
        if (!n) return false;
        if (!n->is_boolean()) throw mauvais_type(cle, *n, "un booléen");
        return **n->as_boolean();
    }

    std::vector<std::string> textes(std::string_view cle) const {
        std::vector<std::string> sortie;
        const toml::node* n = noeud(cle);
        if (!n) return sortie;
        const toml::array* tableau = n->as_array();
        if (!tableau) throw mauvais_type(cle, *n, "un tableau de textes");
        for (std::size_t i = 0; i < tableau->size(); ++i)
            sortie.push_back(en_texte(std::string(cle) + "[" + std::to_string(i) + "]", *tableau->get(i)));
        return sortie;
    }

    // Each table of an array of tables, with its path.
    template <class F>
    void pour_chaque_table(std::string_view cle, F&& lire) const {
        const toml::node* n = noeud(cle);
        if (!n) return;
        const toml::array* tableau = n->as_array();
        if (!tableau) throw mauvais_type(cle, *n, "un tableau de tables");
        for (std::size_t i = 0; i < tableau->size(); ++i) {
            const toml::node& element = *tableau->get(i);
            const std::string chemin = prefixe() + std::string(cle) + "[" + std::to_string(i) + "]";
            const toml::table* t = element.as_table();
            if (!t) throw Erreur("« " + chemin + " » : " + nom_type(element.type()) + " au lieu d'une table" +
                                 position(element.source()));
            lire(*t, chemin);
        }
    }

    const toml::table* table(std::string_view cle) const {
        const toml::node* n = noeud(cle);
        if (!n) return nullptr;
        if (!n->is_table()) throw mauvais_type(cle, *n, "une table");
        return n->as_table();
    }

    std::string prefixe() const { return chemin_.empty() ? "" : chemin_ + "."; }

private:
    std::string lieu() const { return chemin_.empty() ? "" : " « " + chemin_ + " »"; }

    Erreur mauvais_type(std::string_view cle, const toml::node& n, std::string_view attendu) const {
        return Erreur("« " + prefixe() + std::string(cle) + " » : " + nom_type(n.type()) + " au lieu d'" + std::string(attendu) + position(n.source()));
    }

    std::string en_texte(std::string_view cle, const toml::node& n) const {
        if (!n.is_string()) throw mauvais_type(cle, n, "un texte");
        return **n.as_string();
    }

    const toml::table& table_;
    std::string chemin_;
    std::string record_;
    std::vector<std::string_view> cles_;
};

constexpr std::array<std::pair<std::string_view, StatutFiche>, 4> statuts{{
    {"autorise", StatutFiche::autorise},
    {"permis", StatutFiche::permis},
    {"interdit", StatutFiche::interdit},
    {"variable", StatutFiche::variable},
}};

StatutFiche lire_statut(const Table& t) {
    const std::string texte = t.texte("statut");
    for (const auto& [nom, statut] : statuts)
        if (nom == texte) return statut;
    throw Erreur("« " + t.prefixe() + "statut » : « " + texte +
                 " » n'est pas un statut (valeurs admises : autorise, permis, interdit, variable)" +
                 position(t.requis("statut").source()));
}

Article lire_article(const toml::table& table, const std::string& chemin) {
    const Table t(table, chemin, "Article",
                  {"reference", "numero", "titre", "url", "url_lecture", "version", "version_source", "verifie_le", "texte"});
    return Article{.reference = t.texte("reference"),
                   .numero = t.texte("numero"),
                   .titre = t.texte_optionnel("titre"),
                   .url = t.texte("url"),
                   .url_lecture = t.texte_optionnel("url_lecture"),
                   .version = t.texte("version"),
                   .version_source = t.texte_optionnel("version_source"),
                   .verifie_le = t.texte("verifie_le"),
                   .texte = t.texte("texte")};
}

Fiche lire_fiche(const toml::table& table, const std::string& chemin) {
    const Table t(table, chemin, "Fiche",
                  {"theme", "statut", "resume", "a_reverifier", "motif_reverification", "adresses", "articles"});
    Fiche f{.theme = t.texte("theme"),
            .statut = lire_statut(t),
            .resume = t.texte("resume"),
            .a_reverifier = t.booleen("a_reverifier"),
            .motif_reverification = t.texte_optionnel("motif_reverification"),
            .adresses = t.textes("adresses"),
            .articles = {}};
    t.pour_chaque_table("articles", [&](const toml::table& a, const std::string& c) { f.articles.push_back(lire_article(a, c)); });
    return f;
}

}  // namespace

std::string_view texte_statut(StatutFiche statut) {
    for (const auto& [nom, s] : statuts)
        if (s == statut) return nom;
    return {};
}

Juridiction lire_juridiction(std::string_view texte) {
    toml::table document;
    try {
        document = toml::parse(texte);
    } catch (const toml::parse_error& e) {
        const auto& debut = e.source().begin;
        // The library's description quotes the input it stopped on.
        throw Erreur("TOML invalide : " + extrait_pour_message(e.description(), 200) +
                     (debut ? " (ligne " + std::to_string(debut.line) + ", colonne " + std::to_string(debut.column) + ")"
                            : std::string()));
    }
    const Table racine(document, "", "Juridiction", {"juridiction", "nom", "sources_officielles", "agences", "absents", "fiches"});
    Juridiction j;
    j.juridiction = racine.texte("juridiction");
    j.nom = racine.texte("nom");
    racine.pour_chaque_table("sources_officielles", [&](const toml::table& table, const std::string& chemin) {
        const Table t(table, chemin, "SourceOfficielle", {"hote", "motif"});
        j.sources_officielles.push_back({t.texte("hote"), t.texte("motif")});
    });
    if (const toml::table* agences = racine.table("agences")) {
        for (const auto& [cle, noeud] : *agences) {
            const std::string chemin = "agences." + std::string(cle.str());
            const toml::table* table = noeud.as_table();
            if (!table) throw Erreur("« " + chemin + " » : " + nom_type(noeud.type()) + " au lieu d'une table" + position(noeud.source()));
            const Table t(*table, chemin, "Agence", {"nom", "url"});
            j.agences.emplace(std::string(cle.str()), Agence{t.texte("nom"), t.texte("url")});
        }
    }
    racine.pour_chaque_table("absents", [&](const toml::table& table, const std::string& chemin) {
        const Table t(table, chemin, "Absent", {"theme", "motif", "a_reverifier", "adresses"});
        j.absents.push_back({t.texte("theme"), t.texte("motif"), t.booleen("a_reverifier"), t.textes("adresses")});
    });
    racine.pour_chaque_table("fiches", [&](const toml::table& table, const std::string& chemin) {
        j.fiches.push_back(lire_fiche(table, chemin));
    });
    return j;
}

}  // namespace tarvik::juridiction
