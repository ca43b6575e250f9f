// The papers and logbook sections of the household sheet, the writing of
// the whole sheet within the tier's byte budget, and the small helpers other
// sheet builders share (labelled fields, stock-category labels and the
// categories a question asks about). The readers run under the household
// lock the caller holds and throw the database's errors as they come.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "moteur/assistant/fiche_textes.h"
#include "moteur/base/sqlite.h"
#include "moteur/commun/horloge.h"
#include "moteur/foyer/membres.h"
#include "moteur/foyer/papiers.h"
#include "moteur/foyer/reglages.h"

namespace tarvik::assistant {

// What every section builder is told about the day and the wording.
struct ContexteFiche {
    std::int64_t aujourd_hui = 0;  // days since 1970-01-01 (UTC)
    std::int64_t annee_courante = 0;
    foyer::Territoire territoire = foyer::Territoire::france;
    bool anglais = false;  // every French/English choice of the sheet follows it
};

// Today from `horloge` (day 0 and 1970 before 1970), and `anglais` outside France.
ContexteFiche contexte_fiche(foyer::Territoire territoire, const Horloge& horloge);

// What the question seems to be about, in the order the sheet reads them.
struct DrapeauxQuestion {
    bool sante = false, stock = false, eau = false, nourriture = false, hygiene = false, energie = false,
         outils = false, semences = false, sac = false, lieux = false, ou = false, retrouver = false,
         contacts = false, preparation = false, papiers = false, carnet = false;
};

// The stock category keys, in the order the sheet lists them.
inline constexpr std::string_view categories_stock[] = {"eau",     "nourriture", "medicaments", "hygiene",
                                                        "energie", "outillage",  "semences",    "armes",
                                                        "munitions", "autre"};

// " : " in French, ": " in English: between a label and its value.
std::string_view separateur_fiche(bool anglais);
// " ; " in French, "; " in English: between the items of a line.
std::string_view liaison_fiche(bool anglais);

// "- {title} ({owner's first name})" and its validity with the days left:
// the start of the papers' and the prescriptions' lines.
std::string debut_ligne_papier(const foyer::Papier& papier, const std::vector<foyer::Membre>& membres,
                               std::int64_t aujourd_hui, bool anglais);

// One line per paper in `lire_papiers`' order: title, owner's first name
// (empty when `membres` has no such member), validity and notes.
SectionFiche section_papiers(base::Connexion& connexion, std::int64_t aujourd_hui, bool anglais,
                             const std::vector<foyer::Membre>& membres);

// The ten newest logbook entries, one line each.
SectionFiche section_carnet(base::Connexion& connexion, const ContexteFiche& contexte);

// Lower case, then the French and neighbouring accents folded: the logbook
// search's folding.
std::string replier_recherche(std::string_view texte);

// The head lines get half the budget when a section has lines (else all of
// it); each section then gets an even share of what is left, what one does
// not use passing on. Budgets count UTF-8 bytes. No trailing white space.
std::string rediger_fiche(const std::vector<std::string>& tete, const std::vector<SectionFiche>& sections,
                          std::size_t budget, bool anglais);

// Appends the lines, each with a line feed, while they fit strictly under
// `budget` (line feeds not counted); from the first that does not, every
// line is left out and a note says how many, even past the budget.
// Answers the bytes appended, the note included.
std::size_t ajouter_lignes_bornees(bool anglais, std::string& texte, std::span<const std::string> lignes,
                                   std::size_t budget);

// Appends "; label: value" (" ; label : valeur" in French) with the value
// shortened, when the value is not blank.
void ajouter_champ_ligne(std::string& ligne, const ContexteFiche& contexte, std::string_view francais,
                         std::string_view anglais, std::string_view valeur);

// The label of a stock category key; an unknown key comes back as it is.
std::string libelle_categorie_stock(bool anglais, std::string_view cle);

// The keys the flags select, in their order: `stock` selects every one, a
// key's own flag selects it; weapons and ammunition never.
std::vector<std::string> filtre_categories(std::span<const std::string_view> cles, const DrapeauxQuestion& drapeaux);

}  // namespace tarvik::assistant
