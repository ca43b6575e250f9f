// Question preparation: the manuals' technical terms added to a question,
// the medicines it names with their United States names and dispensing
// status, the language test, and the chat model's rewrite of the question
// into the manuals' English.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "moteur/assistant/client_llama.h"
#include "moteur/assistant/reponse.h"
#include "moteur/doses/tables_medicaments.h"

namespace tarvik::assistant {

struct MedicamentCite {
    std::string nom;  // as written in the correspondence table
    std::string generique_us;
    std::vector<std::string> marques_us;
    std::string date_verification;
    std::optional<std::string> rxcui;
    std::string libelle_delivrance;
    doses::Delivrance delivrance = doses::Delivrance::a_verifier;
};

// The United States label of a dispensing class ("over the counter" ...).
std::string_view libelle_delivrance(doses::Delivrance d);

struct RegleTermes {
    std::string_view motif;
    std::string_view ligne;
};
std::span<const RegleTermes> regles_de_termes();

// Takes rules off the front of `reste` until one occurs in the lower-cased
// question and gives its terms line; nothing once the rules are spent.
std::optional<std::string_view> regle_de_termes(std::span<const RegleTermes>& reste, std::string_view question_minuscule);

// The rule lines that the question touches, in rule order, then, for an
// English question, one line per medicine it names by another name than
// its US generic.
std::vector<std::string> termes_des_manuels(std::string_view question);

// The medicines of the correspondence table the question names, each US
// generic once, in the order of first mention.
std::vector<MedicamentCite> medicaments_de_la_question(std::string_view question);

bool question_en_anglais(std::string_view question);

// The United Kingdom names of the medicines a text names (French, US or UK
// names, brands included), once each, in the order of first mention; at
// each place the name of the most words wins, the later one of the table
// on a tie.
std::vector<EquivalentRoyaumeUni> medicaments_britanniques(std::string_view texte);

// The question, followed by the terms lines in brackets when there are any.
std::string question_de_recherche(std::string_view question, const std::vector<std::string>& termes);

MessageDiscussion message_utilisateur(std::string texte);
MessageDiscussion message_systeme(std::string texte);

extern const std::string_view invite_reecriture_anglaise;
extern const std::string_view invite_traduction_francaise;

// At most one of the two is set.
struct Reformulation {
    std::optional<std::string> reecriture;  // an English question in the manuals' terms
    std::optional<std::string> traduction;  // a French question in English
};

// One non-streamed completion on the chat server; its reply cut to the first
// line and trimmed, kept even when empty. A chat failure is passed on. No
// completion, and neither text, when the prompt does not fit the server's context.
Reformulation reformuler_question(const ServeurLlama& discussion, std::string_view question);

}  // namespace tarvik::assistant
