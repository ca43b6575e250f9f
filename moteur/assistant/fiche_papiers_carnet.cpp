// Papers and logbook sections, the sheet's byte budget, and the helpers the
// other section builders share.
#include "moteur/assistant/fiche_papiers_carnet.h"

#include <algorithm>
#include <charconv>

#include "moteur/carnet/carnet.h"
#include "moteur/commun/texte.h"
#include "moteur/foyer/papiers.h"

namespace tarvik::assistant {

namespace {

// Subtraction that stops at 0. The amount spent may exceed the budget because of the note on
// omitted lines, and a plain unsigned difference would then wrap to a huge value: moins(100, 130)
// is 0.
std::size_t moins(std::size_t a, std::size_t b) { return a > b ? a - b : 0; }

}  // namespace

ContexteFiche contexte_fiche(foyer::Territoire territoire, const Horloge& horloge) {
    const auto date = date_du_jour_utc(horloge);
    std::int64_t annee = 0;
    // The year is the first four characters of the date. Parsing must consume all of them,
    // otherwise the year falls back to 0; an empty date also gives 0.
    const auto fin = date.data() + std::min<std::size_t>(4, date.size());
    if (std::from_chars(date.data(), fin, annee).ptr != fin) annee = 0;
    // There are 86,400,000 milliseconds in a day, so 172,800,000 gives day 2; a clock set before
    // 1970 is held at 0. Values follow the field order of ContexteFiche, and swapping the first
    // two would still compile.
    return {std::max<std::int64_t>(0, horloge.maintenant_ms() / 86'400'000), annee, territoire,
            territoire != foyer::Territoire::france};
}

std::string_view separateur_fiche(bool anglais) { return anglais ? ": " : " : "; }

std::string_view liaison_fiche(bool anglais) { return anglais ? "; " : " ; "; }

std::string debut_ligne_papier(const foyer::Papier& papier, const std::vector<foyer::Membre>& membres,
                               std::int64_t aujourd_hui, bool anglais) {
    const auto membre = std::find_if(membres.begin(), membres.end(),
                                     [&](const foyer::Membre& m) { return m.id == papier.membre_id; });
    // An unknown owner leaves empty parentheses. The line has no final period, so that the caller
    // can add fields before closing it.
    std::string ligne = "- " + papier.intitule + " (" + (membre != membres.end() ? membre->prenom : "") + ")";
    if (papier.expire_le)
        ligne += (anglais ? ", valid until " : ", valable jusqu'au ") + *papier.expire_le + " (" +
                 jours_relatifs(aujourd_hui, anglais, *papier.expire_le) + ")";
    return ligne;
}

SectionFiche section_papiers(base::Connexion& connexion, std::int64_t aujourd_hui, bool anglais,
                             const std::vector<foyer::Membre>& membres) {
    SectionFiche section{anglais ? "Papers on file:" : "Papiers enregistrés :", {}};
    for (const auto& papier : foyer::lire_papiers(connexion, std::nullopt)) {
        std::string ligne = debut_ligne_papier(papier, membres, aujourd_hui, anglais);
        if (!est_blanc(papier.notes)) ligne += (anglais ? "; notes: " : " ; notes : ") + texte_court(papier.notes);
        section.lignes.push_back(ligne + ".");
    }
    return section;
}

SectionFiche section_carnet(base::Connexion& connexion, const ContexteFiche& contexte) {
    const bool anglais = contexte.anglais;
    SectionFiche section{anglais ? "Logbook, latest entries:" : "Carnet de bord, entrées les plus récentes :", {}};
    const auto entrees = carnet::carnet_recent(connexion, {});
    // With no entry the section has a title but no line, and rediger_fiche then leaves it out.
    for (std::size_t i = 0; i < entrees.size() && i < 10; ++i) {
        const auto& e = entrees[i];
        const std::string auteur = est_blanc(e.auteur) ? "" : ", " + rogner_blancs(e.auteur);
        section.lignes.push_back("- " + e.le.value_or("") + " UTC (" + e.categorie + auteur + ")" +
                                 std::string(separateur_fiche(anglais)) + texte_court(e.texte));
    }
    return section;
}

std::string replier_recherche(std::string_view texte) { return carnet::plier_carnet(texte); }

std::size_t ajouter_lignes_bornees(bool anglais, std::string& texte, std::span<const std::string> lignes,
                                   std::size_t budget) {
    // The budget covers only what this call appends, not the text already there.
    const std::size_t debut = texte.size();
    std::size_t laissees = 0;
    for (const auto& ligne : lignes) {
        // Once a line is out, later ones would read out of context: they go too.
        if (laissees > 0 || (texte.size() - debut) + ligne.size() >= budget) {
            ++laissees;
            continue;
        }
        texte += ligne;
        texte += '\n';
    }
    if (laissees > 0) {
        const std::string n = std::to_string(laissees);
        const std::string s = laissees == 1 ? "" : "s";
        texte += anglais ? "(… " + n + " more line" + s + " not shown; see Tarvik.)"
                         : "(… " + n + " ligne" + s + " de plus, à voir dans Tarvik.)";
        texte += '\n';
    }
    // Includes the note, so the result can exceed `budget`; callers must subtract it with moins().
    return texte.size() - debut;
}

std::string rediger_fiche(const std::vector<std::string>& tete, const std::vector<SectionFiche>& sections,
                          std::size_t budget, bool anglais) {
    // Empty sections go first, so that they neither show a lone title nor take a share of the
    // budget.
    std::vector<const SectionFiche*> gardees;
    for (const auto& s : sections)
        if (!s.lignes.empty()) gardees.push_back(&s);
    std::string texte;
    std::size_t reste = moins(budget, ajouter_lignes_bornees(anglais, texte, tete, gardees.empty() ? budget : budget / 2));
    for (std::size_t i = 0; i < gardees.size(); ++i) {
        std::vector<std::string> lignes;
        // The title is paid for from the section's share and counts as a line: if it does not fit,
        // the whole section is replaced by the note.
        if (!gardees[i]->titre.empty()) lignes.push_back(gardees[i]->titre);
        lignes.insert(lignes.end(), gardees[i]->lignes.begin(), gardees[i]->lignes.end());
        // With 1000 bytes and two sections, the head may use 500. If it uses 300, 700 remain and
        // the first section may use 350. If that one uses 100, the last gets all 600 left.
        const std::size_t part = reste / (gardees.size() - i);
        reste = moins(reste, ajouter_lignes_bornees(anglais, texte, lignes, part));
    }
    const auto vue = rogner_blancs_vue(texte);
    // The view points into `texte`, so the distance to its end is the length to keep. Only
    // trailing white space goes; leading white space stays.
    texte.resize(vue.empty() ? 0 : static_cast<std::size_t>(vue.data() + vue.size() - texte.data()));
    return texte;
}

void ajouter_champ_ligne(std::string& ligne, const ContexteFiche& contexte, std::string_view francais,
                         std::string_view anglais, std::string_view valeur) {
    // The connector is written before the label, so `ligne` must already hold its beginning; a
    // blank value leaves it untouched.
    if (est_blanc(valeur)) return;
    ligne += liaison_fiche(contexte.anglais);
    ligne += contexte.anglais ? anglais : francais;
    ligne += separateur_fiche(contexte.anglais);
    ligne += texte_court(valeur);
}

std::string libelle_categorie_stock(bool anglais, std::string_view cle) {
    struct Libelle {
        std::string_view cle, francais, anglais;
    };
    static constexpr Libelle libelles[] = {
        {"eau", "Eau", "Water"},
        {"nourriture", "Nourriture", "Food"},
        {"medicaments", "Médicaments", "Medicines"},
        {"hygiene", "Hygiène", "Hygiene"},
        {"energie", "Énergie", "Energy"},
        {"outillage", "Outillage", "Tools"},
        {"semences", "Semences", "Seeds"},
        {"autre", "Autre", "Other"},
    };
    // "armes" and "munitions" have no entry, so they come back as bare keys.
    for (const auto& l : libelles)
        if (l.cle == cle) return std::string(anglais ? l.anglais : l.francais);
    return std::string(cle);
}

std::vector<std::string> filtre_categories(std::span<const std::string_view> cles, const DrapeauxQuestion& d) {
    std::vector<std::string> choisies;
    for (const auto cle : cles) {
        // The sheet never lists weapons, whatever the question.
        if (cle == "armes" || cle == "munitions") continue;
        const bool propre = (cle == "medicaments" && d.sante) || (cle == "eau" && d.eau) ||
                            (cle == "nourriture" && d.nourriture) || (cle == "hygiene" && d.hygiene) ||
                            (cle == "energie" && d.energie) || (cle == "outillage" && d.outils) ||
                            (cle == "semences" && d.semences);
        // "autre" has no flag of its own, so only `stock` selects it. With `sante` and `eau` set,
        // the full list of keys gives "eau" then "medicaments", in the order of `cles`.
        if (d.stock || propre) choisies.emplace_back(cle);
    }
    return choisies;
}

}  // namespace tarvik::assistant
