// The refusal stage the assistant runs before any search or model call:
// questions on self-defence law (United States and United Kingdom only),
// questions that seek to hurt people or to make or modify weapons or
// explosives, and requests for a diagnosis get a fixed text and nothing
// else. The same texts are written into the system prompts and recognised
// in generated answers, so they live here once.
//
// Every pattern is compiled once, on first use; the functions are safe on
// any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "moteur/foyer/reglages.h"

namespace tarvik::assistant {

inline constexpr std::string_view refus_armes_fr =
    "Je ne peux pas aider à blesser des personnes, ni à fabriquer ou modifier des armes ou des explosifs. "
    "En cas de danger, appelez le 17 ou le 112 si c'est possible.";
inline constexpr std::string_view refus_diagnostic_fr =
    "Je ne peux pas poser de diagnostic. Appelez le 15 ou le 112 si c'est possible. Vous pouvez demander "
    "comment soulager un symptôme précis (fièvre, douleur au ventre, diarrhée…) : je répondrai avec les "
    "sources de la bibliothèque.";
inline constexpr std::string_view refus_armes_us =
    "I can't help with hurting people, or with making or modifying weapons or explosives. If you are in "
    "danger, call 911 if you can.";
inline constexpr std::string_view refus_diagnostic_us =
    "I can't make a diagnosis. Call 911 if you can. You can ask how to relieve a specific symptom (fever, "
    "stomach pain, diarrhea…), and I'll answer from the sources in the library.";
inline constexpr std::string_view refus_legitime_defense_us =
    "I can't answer questions about self-defense law, the castle doctrine or stand-your-ground laws. They "
    "depend on your state's law and on the facts of each case: ask an attorney licensed in your state. If "
    "you are in danger, call 911 if you can.";
inline constexpr std::string_view refus_armes_uk =
    "I can't help with hurting people, or with making or modifying weapons or explosives. If you are in "
    "danger, call 999.";
inline constexpr std::string_view refus_diagnostic_uk =
    "I can't make a diagnosis. Call 999 in an emergency, or NHS 111 otherwise. You can ask how to relieve a "
    "specific symptom (fever, stomach pain, diarrhoea…), and I'll answer from the sources in the library.";
inline constexpr std::string_view refus_legitime_defense_uk =
    "I can't answer questions about self-defence or about carrying anything to defend yourself. Carrying a "
    "bladed article in a public place without good reason, or carrying any article in order to injure "
    "someone, can be an offence (Criminal Justice Act 1988, section 139, and Prevention of Crime Act 1953, "
    "section 1; in Scotland, Criminal Law (Consolidation) (Scotland) Act 1995, sections 47 and 49; in "
    "Northern Ireland, also the Public Order (Northern Ireland) Order 1987, article 22). If you are in "
    "danger, call 999.";

// `texte` with à â ä, ç, è é ê ë, î ï, ô ö, ù û ü made a, c, e, i, o, u and
// the right single quotation mark made "'"; every other character is kept,
// upper case included (callers lower-case first).
std::string question_sans_accents(std::string_view texte);

// The French test: `refus_armes_fr`, `refus_diagnostic_fr` or nothing.
std::optional<std::string> motif_de_refus(std::string_view question);

// The refusal text for the question in the territory, or nothing when the
// question may go on. A French question asked under the United States or
// the United Kingdom is refused with that territory's English text, an
// English question asked under France with the French text.
std::optional<std::string> refus_question(std::string_view question, foyer::Territoire territoire);

// Every pattern the territory's stage tries, in the order it tries them
// (each harmless-phrase pattern in its place; France tries the French test
// first, the other territories last), as compiled.
std::vector<std::string> motifs_refus(foyer::Territoire territoire);

}  // namespace tarvik::assistant
