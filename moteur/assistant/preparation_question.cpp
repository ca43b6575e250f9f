/*
 * Matches a question against fixed tables of term rules, medicine names and common words, and
 * builds from it the terms lines, the search text and the messages for the chat model. The
 * language test steers two paths: it decides whether medicine lines follow the rule lines, and
 * which system prompt the rewrite uses. Both medicine lookups walk the words from left to right
 * and jump past a name once it is matched. Their prepared name lists are built on first use in
 * function-local statics and only read afterwards, so callers need no setup call.
 */
#include "moteur/assistant/preparation_question.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <unordered_map>

#include "moteur/commun/motifs.h"
#include "moteur/commun/texte.h"

namespace tarvik::assistant {

namespace {

using doses::Delivrance;

// The patterns hold no capitals because they run on the lower-cased question. Several rules may
// fire for one question: "canning green beans" gives the low-acid line, then the snap beans line,
// in table order.
constexpr RegleTermes regles[] = {
    {R"(\bpool shock\b|\bshock (treatment|granules)\b|\bpool chlorine\b|\bhth\b)",
     "pool shock = granular calcium hypochlorite (HTH), only if that is the product's active ingredient"},
    {R"(\b(drain|oven) cleaners?\b|\blye\b|\bcaustic soda\b)", "drain cleaner, lye = alkali chemical, chemical burn"},
    {R"(\bwells?\b.*\bflood|\bflood.*\bwells?\b)",
     "flooded well = a well on your property that has been flooded, well water"},
    {R"(\b(water bath|canning|canner|canned|jars?)\b.*\b((green|snap|string|wax|lima) beans|corn|carrots?|potato(es)?|peas|asparagus|beets?)\b|\b((green|snap|string|wax|lima) beans|corn|carrots?|potato(es)?|peas|asparagus|beets?)\b.*\b(water bath|canning|canner|canned|jars?)\b)",
     "home canning of vegetables = low-acid vegetables"},
    {R"(\bgreen beans?\b)", "green beans = snap beans"},
    {R"(\b(solar|geomagnetic) (storm|flare)s?\b|\bsolar (flare|event)s?\b)",
     "solar storm, solar flare = space weather"},
    {R"(\b(meshtastic|meshcore|lora|915\s*mhz)\b)",
     "Meshtastic, LoRa on 915 MHz = Part 15 unlicensed low-power radio in the 902-928 MHz band (47 CFR Part 15)"},
};

// One hit here settles the test as French. The single letters and "qu" are what an elision leaves
// once words are cut at the apostrophe: "l'eau" gives "l" and "eau".
constexpr std::string_view mots_francais[] = {
    "le", "la",    "les",     "un",      "une",  "des",  "du",   "de",  "et",  "est", "que", "qui", "quel",
    "quelle", "quels", "quelles", "comment", "combien", "faut", "peut", "dans", "avec", "sur", "pas", "je",  "il",
    "mon", "ma",   "mes",     "au",      "aux",  "en",   "qu",   "l",   "d",   "j",   "c",   "s"};
// A hit here is provisional: it counts only when the whole question holds no word of the French
// list, which matters for short words such as "a" that both languages use.
constexpr std::string_view mots_anglais[] = {"the", "a",    "an",   "is",   "are",  "what",  "how",  "much",
                                             "many", "can", "should", "do", "does", "i",   "my",   "to",
                                             "of",  "for",  "in",   "with", "when", "where", "which", "it",
                                             "and", "if",   "you",  "your", "we",   "our"};
// Lower case only, since each character is lowered by minuscule_simple before the lookup. A
// capital added here would never match.
constexpr std::u32string_view accents_francais = U"àâäéèêëîïôöùûüçœæ";

// The correspondence table's names by their first token, in table order.
struct NomIndexe {
    // Both pointers look into the table that correspondances() gives, so that table must stay in
    // place as long as the index, which is to the end of the program.
    const doses::Correspondance* ligne;
    const doses::NomMedicament* nom;
};
// Lets the lookup compare the few names that share a question word's token instead of the whole
// table at each position.
const std::unordered_map<std::string, std::vector<NomIndexe>>& noms_par_premier_jeton() {
    static const auto index = [] {
        std::unordered_map<std::string, std::vector<NomIndexe>> i;
        // Each name needs at least one token, since front() on an empty list is undefined. Pushing
        // in table order is what lets the later name win a tie in medicaments_de_la_question.
        for (const auto& c : doses::correspondances())
            for (const auto& n : c.noms) i[n.jetons.front()].push_back({&c, &n});
        return i;
    }();
    return index;
}

// Bytes outside A to Z are compared as they are, so two spellings that differ by an accent or by
// an accented capital count as different.
bool egal_sans_casse_ascii(std::string_view a, std::string_view b) {
    const auto bas = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
               return bas(x) == bas(y);
           });
}

// Adds 0x20 for ASCII and Latin-1 capitals, so É (0xC9) becomes é (0xE9); 0xD7 is left out of that
// range because it is the multiplication sign. Other characters, such as Œ, go through ICU.
char32_t minuscule_simple(char32_t c) {
    if (c >= U'A' && c <= U'Z') return c + 0x20;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
    return static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
}

}  // namespace

// The demand for a single line matters: reformuler_question keeps the first line of the reply and
// drops the rest.
const std::string_view invite_reecriture_anglaise =
    "Rewrite the user's question for a search in first aid, survival and emergency preparedness manuals. Keep its "
    "meaning, and replace everyday words with the technical terms those manuals use, for example: lye = alkali "
    "chemical burn, bee sting and swollen throat = anaphylaxis, passed out = unconscious, ice storm without heat = "
    "winter storm power outage. Do not answer it and add nothing. Write only the rewritten question, on one line.";
// Sent for each question that the test does not find English, including one with no word of either
// list. The vocabulary steers the translation towards the terms of English manuals.
const std::string_view invite_traduction_francaise =
    "Traduis en anglais la question de l'utilisateur, sans y répondre ni rien ajouter. Écris uniquement la "
    "traduction, sur une ligne. Vocabulaire de survie : collet = snare, piège = trap, appât = bait, hameçon = "
    "fishhook, amadou = tinder, garrot = tourniquet, attelle = splint, boussole = compass, abri de fortune = "
    "improvised shelter, eau de Javel = bleach, paracétamol = acetaminophen, sulfaméthoxazole-triméthoprime = "
    "cotrimoxazole, salbutamol = albuterol, adrénaline = epinephrine, iodure de potassium = potassium iodide, groupe "
    "électrogène = generator, monoxyde de carbone = carbon monoxide.";

// The switch has no default, so a compiler can warn when a new class is added without a label.
// Unverified status leaves the switch and takes the final return.
std::string_view libelle_delivrance(Delivrance d) {
    switch (d) {
        case Delivrance::sans_ordonnance: return "over the counter";
        case Delivrance::sur_ordonnance: return "prescription only";
        case Delivrance::les_deux: return "over the counter or prescription only, depending on the product";
        case Delivrance::non_commercialise: return "not marketed in the United States";
        case Delivrance::a_verifier: break;
    }
    return "prescription status not verified";
}

std::span<const RegleTermes> regles_de_termes() { return regles; }

// The caller's span is the cursor: each call resumes after the last rule tried. With "lye burn",
// the first call passes the pool rule, returns the drain cleaner line and leaves the span at the
// flooded well rule.
std::optional<std::string_view> regle_de_termes(std::span<const RegleTermes>& reste, std::string_view question_minuscule) {
    while (!reste.empty()) {
        const RegleTermes& r = reste.front();
        // Dropped before the test, so a rule that matches is not returned again and the caller's
        // loop comes to an end.
        reste = reste.subspan(1);
        if (Motif(std::string(r.motif)).cherche(question_minuscule)) return r.ligne;
    }
    return std::nullopt;
}

std::vector<std::string> termes_des_manuels(std::string_view question) {
    std::vector<std::string> lignes;
    // The patterns need the lower-cased copy; the language test and the medicine lookup below get
    // the question as typed and do their own preparation.
    const std::string q = minuscules(question);
    std::span<const RegleTermes> reste = regles_de_termes();
    while (auto ligne = regle_de_termes(reste, q)) lignes.emplace_back(*ligne);
    // A question not found to be English gets the rule lines alone.
    if (question_en_anglais(question))
        for (const auto& m : medicaments_de_la_question(question)) {
            // Without this, a medicine already named by its US generic would give a line saying
            // that a word equals itself.
            if (egal_sans_casse_ascii(m.nom, m.generique_us)) continue;
            std::string ligne = m.nom + " = " + m.generique_us;
            // The brands part is left out when the table lists none, so the line goes straight
            // from the generic to the status in brackets.
            if (!m.marques_us.empty()) ligne += ", US brands " + joindre(m.marques_us, ", ");
            ligne += " (" + m.libelle_delivrance + ")";
            lignes.push_back(std::move(ligne));
        }
    return lignes;
}

// At each position the names starting with that token compete and the one with the most tokens is
// kept; a token that starts no name is stepped over.
std::vector<MedicamentCite> medicaments_de_la_question(std::string_view question) {
    const std::vector<std::string> mots = doses::jetons_nom(question);
    const auto& index = noms_par_premier_jeton();
    std::vector<MedicamentCite> cites;
    for (std::size_t i = 0; i < mots.size();) {
        const NomIndexe* meilleur = nullptr;
        if (const auto c = index.find(mots[i]); c != index.end())
            for (const auto& n : c->second) {
                const auto& jetons = n.nom->jetons;
                // Keeps std::equal from reading past the last word. The subtraction cannot wrap,
                // as i is below mots.size() inside the loop.
                if (jetons.size() > mots.size() - i) continue;
                // Only a strictly shorter name is skipped, so one of equal length still gets
                // compared and can replace the current best.
                if (meilleur && jetons.size() < meilleur->nom->jetons.size()) continue;
                if (std::equal(jetons.begin(), jetons.end(), mots.begin() + static_cast<std::ptrdiff_t>(i)))
                    meilleur = &n;  // equal lengths: the later name wins
            }
        if (!meilleur) {
            ++i;
            continue;
        }
        // Must come before the duplicate test: its continue would otherwise leave i unchanged and
        // the loop would never end. Jumping the whole name also keeps a shorter name inside it
        // from being matched.
        i += meilleur->nom->jetons.size();
        const auto& ligne = *meilleur->ligne;
        // Two brands of one generic give a single entry, under the name mentioned first.
        if (std::any_of(cites.begin(), cites.end(),
                        [&](const MedicamentCite& m) { return m.generique_us == ligne.generique_us; }))
            continue;
        // Aggregate initialisation: the values follow the order of MedicamentCite's fields, so a
        // field added there in the middle must be added here too.
        cites.push_back({meilleur->nom->nom, ligne.generique_us, ligne.marques_us, ligne.date_verification, ligne.rxcui,
                         std::string(libelle_delivrance(ligne.delivrance)), ligne.delivrance});
    }
    return cites;
}

// Works in two passes, letters first and words second. French evidence wins at once, while English
// needs at least one listed word; a question such as "lye burn", with neither, gives false.
bool question_en_anglais(std::string_view question) {
    const auto* octets = reinterpret_cast<const std::uint8_t*>(question.data());
    // ICU's macro works with 32-bit offsets, so the accent pass stops at INT32_MAX bytes.
    const auto taille = static_cast<std::int32_t>(std::min<std::size_t>(question.size(), INT32_MAX));
    for (std::int32_t i = 0; i < taille;) {
        UChar32 c = 0;
        // Moves i past one character, or past an ill-formed sequence, for which c is negative;
        // such bytes are ignored rather than taken as a sign of either language.
        U8_NEXT(octets, i, taille, c);
        if (c < 0) continue;
        if (accents_francais.find(minuscule_simple(static_cast<char32_t>(c))) != std::u32string_view::npos) return false;
    }
    // English contractions must go before the words are cut: "what's" would otherwise leave an
    // "s", which is in the French list.
    static const Motif contraction(R"((\w)['’](s|t|re|ll|ve|m|d)\b)");
    static const Motif mot(R"([\p{L}\p{N}]+)");
    const std::string minuscule = minuscules(question);
    std::string t;
    std::size_t pris = 0;
    for (const auto& m : contraction.toutes(minuscule)) {
        t.append(minuscule, pris, m.debut - pris);
        // Keeps the letter before the apostrophe and drops the rest of the match. In "i don't" the
        // match covers bytes 4 to 7, so "i do" is copied, then "n", and the text becomes "i don".
        t += *m.groupes[0];
        pris = m.fin;
    }
    // Copies what follows the last contraction, or the whole question when there was none.
    t.append(minuscule, pris);
    bool anglais = false;
    for (const auto& m : mot.toutes(t)) {
        // A view into t, which must not change during this loop.
        const std::string_view w(t.data() + m.debut, m.fin - m.debut);
        // Returns even after English words were seen: "can i use eau de javel" is French because
        // of "de".
        if (std::find(std::begin(mots_francais), std::end(mots_francais), w) != std::end(mots_francais)) return false;
        if (std::find(std::begin(mots_anglais), std::end(mots_anglais), w) != std::end(mots_anglais)) anglais = true;
    }
    return anglais;
}

// With the terms a and b the result reads "question (a; b)"; without terms the question is
// returned unchanged, with no empty brackets.
std::string question_de_recherche(std::string_view question, const std::vector<std::string>& termes) {
    if (termes.empty()) return std::string(question);
    return std::string(question) + " (" + joindre(termes, "; ") + ")";
}

MessageDiscussion message_utilisateur(std::string texte) { return {"user", std::move(texte)}; }
MessageDiscussion message_systeme(std::string texte) { return {"system", std::move(texte)}; }

// One language test chooses both the prompt and the field that receives the reply, so an English
// question can fill only the rewrite and another only the translation.
Reformulation reformuler_question(const ServeurLlama& discussion, std::string_view question) {
    const bool anglais = question_en_anglais(question);
    const std::vector<MessageDiscussion> messages{
        message_systeme(std::string(anglais ? invite_reecriture_anglaise : invite_traduction_francaise)),
        message_utilisateur(std::string(question))};
    // A question the server cannot take with its prompt is searched as asked.
    if (!tient_dans_contexte(discussion, messages, jetons_discuter)) return {};
    std::string reponse = discuter(discussion, messages);
    std::string_view ligne(reponse);
    // Without a line break find gives npos and the whole reply is kept; a reply that begins with a
    // line break gives an empty line.
    ligne = ligne.substr(0, ligne.find('\n'));
    if (!ligne.empty() && ligne.back() == '\r') ligne.remove_suffix(1);
    Reformulation r;
    (anglais ? r.reecriture : r.traduction) = rogner_blancs(ligne);
    // A blank text may be returned here; recherche_complete drops it before anything is embedded.
    return r;
}

namespace {

struct MedicamentBritannique {
    std::string_view nom;
    // The spellings looked for. The reported name above is not searched by itself, so it has to be
    // listed here as well to be recognised.
    std::vector<std::string_view> noms;
    std::string_view remarque;  // empty: none
};

// The UK medicine names: lower case and without accents, as the text is folded.
const std::array<MedicamentBritannique, 38> medicaments_uk{{
    {"paracetamol", {"acetaminophen", "acetaminophene", "tylenol", "doliprane", "dafalgan", "efferalgan", "paracetamol"}, ""},
    {"adrenaline", {"epinephrine", "epipen", "adrenaline"}, ""},
    {"salbutamol", {"albuterol", "proair", "proventil", "salbutamol", "ventolin"}, ""},
    {"ibuprofen", {"ibuprofen", "ibuprofene", "advil", "motrin", "spedifen", "nurofen"}, ""},
    {"aspirin", {"aspirin", "aspirine", "acetylsalicylic acid", "acide acetylsalicylique", "aspegic", "kardegic"}, ""},
    {"naproxen", {"naproxen", "naproxene", "aleve"}, ""},
    {"diphenhydramine", {"diphenhydramine", "benadryl"},
     "UK products sold as Benadryl usually contain acrivastine or cetirizine, not diphenhydramine; check the active "
     "ingredient on the packet."},
    {"chlorphenamine", {"chlorpheniramine", "chlorphenamine", "piriton"}, ""},
    {"loratadine", {"loratadine", "claritin", "clarityne"}, ""},
    {"cetirizine", {"cetirizine", "zyrtec"}, ""},
    {"loperamide", {"loperamide", "imodium"}, ""},
    {"bismuth subsalicylate", {"bismuth subsalicylate", "pepto bismol", "sous salicylate de bismuth"}, ""},
    {"activated charcoal", {"activated charcoal", "charbon active", "charbon actif"}, ""},
    {"pethidine", {"meperidine", "demerol", "pethidine"}, ""},
    {"lidocaine", {"lidocaine", "lignocaine", "xylocaine"}, ""},
    {"co-trimoxazole",
     {"cotrimoxazole", "co trimoxazole", "bactrim", "septra", "trimethoprim sulfamethoxazole", "sulfamethoxazole"},
     ""},
    {"amoxicillin", {"amoxicillin", "amoxicilline", "clamoxyl"}, ""},
    {"co-amoxiclav", {"augmentin", "amoxicillin clavulanate", "co amoxiclav"}, ""},
    {"cefalexin", {"cephalexin", "cefalexine", "keflex", "cefalexin"}, ""},
    {"ciprofloxacin", {"ciprofloxacin", "ciprofloxacine", "cipro"}, ""},
    {"metronidazole", {"metronidazole", "flagyl"}, ""},
    {"doxycycline", {"doxycycline"}, ""},
    {"erythromycin", {"erythromycin", "erythromycine"}, ""},
    {"penicillin (phenoxymethylpenicillin / benzylpenicillin)",
     {"penicillin", "penicilline", "penicillin v", "penicillin g"}, ""},
    {"acetylcysteine", {"acetylcysteine", "acetylcystein", "acetadote", "mucomyst", "fluimucil"}, ""},
    {"potassium iodide", {"potassium iodide", "iodure de potassium"}, ""},
    {"povidone-iodine", {"povidone iodine", "povidone iodee", "betadine"}, ""},
    {"chlorhexidine", {"chlorhexidine"}, ""},
    {"hydrocortisone", {"hydrocortisone"}, ""},
    {"prednisolone", {"prednisone", "prednisolone"}, ""},
    {"diazepam", {"diazepam", "valium"}, ""},
    {"codeine", {"codeine"}, ""},
    {"morphine", {"morphine"}, ""},
    {"silver sulfadiazine", {"silver sulfadiazine", "sulfadiazine argentique", "flammazine"}, ""},
    {"permethrin", {"permethrin", "permethrine"}, ""},
    {"phloroglucinol", {"spasfon", "spasfon lyoc", "phloroglucinol"},
     "Not routinely marketed in the UK; ask a pharmacist or NHS 111."},
    {"ergometrine", {"ergometrine", "ergonovine", "methylergometrine", "methergine"}, ""},
    {"oxytocin", {"oxytocin", "ocytocine", "oxytocine"}, ""},
}};

// Table names and the text both pass through here, so they are folded and cut alike and can be
// compared word by word.
std::vector<std::string> mots_replies(std::string_view texte) {
    std::vector<std::string> mots;
    const std::string replie = replier_accents(texte);
    std::size_t debut = 0;
    while (debut < replie.size()) {
        // The last word has no space after it: find then gives npos, which min turns into the end
        // of the text.
        const std::size_t fin = std::min(replie.find(' ', debut), replie.size());
        // Two spaces in a row give an empty piece, which is skipped.
        if (fin > debut) mots.push_back(replie.substr(debut, fin - debut));
        debut = fin + 1;
    }
    return mots;
}

// The folded words serve for matching, while ecrit keeps the table's spelling, which is what the
// result reports instead of the user's own.
struct NomPrepare {
    std::vector<std::string> mots;
    std::string_view ecrit;
    const MedicamentBritannique* ligne;
};

// Folds the names once. The first call must come after the namespace-scope medicine table is
// initialised, so not from the constructor of another global object.
const std::vector<NomPrepare>& noms_prepares() {
    static const std::vector<NomPrepare> noms = [] {
        std::vector<NomPrepare> v;
        for (const auto& ligne : medicaments_uk)
            for (std::string_view nom : ligne.noms) v.push_back({mots_replies(nom), nom, &ligne});
        return v;
    }();
    return noms;
}

}  // namespace

// With "amoxicillin clavulanate" the two-word name beats "amoxicillin", so the result is
// co-amoxiclav alone.
std::vector<EquivalentRoyaumeUni> medicaments_britanniques(std::string_view texte) {
    const auto mots = mots_replies(texte);
    std::vector<EquivalentRoyaumeUni> trouves;
    for (std::size_t i = 0; i < mots.size();) {
        const NomPrepare* meilleur = nullptr;
        for (const auto& nom : noms_prepares()) {
            // An empty name would match everywhere and advance by zero words, which would keep the
            // loop in place for ever.
            if (nom.mots.empty() || nom.mots.size() > mots.size() - i) continue;
            if (!std::equal(nom.mots.begin(), nom.mots.end(), mots.begin() + static_cast<std::ptrdiff_t>(i))) continue;
            // At equal length the later name of the table wins.
            if (!meilleur || nom.mots.size() >= meilleur->mots.size()) meilleur = &nom;
        }
        if (!meilleur) {
            ++i;
            continue;
        }
        const auto& ligne = *meilleur->ligne;
        // Compared by UK name: a text with Tylenol and then Doliprane gives one paracetamol entry,
        // written as "tylenol".
        if (std::none_of(trouves.begin(), trouves.end(),
                         [&](const EquivalentRoyaumeUni& e) { return e.nom_royaume_uni == ligne.nom; }))
            trouves.push_back({std::string(meilleur->ecrit), std::string(ligne.nom),
                               ligne.remarque.empty() ? std::nullopt : std::optional<std::string>(ligne.remarque)});
        // Outside the condition on purpose: a repeated medicine is not added again, but its words
        // must still be passed.
        i += meilleur->mots.size();
    }
    return trouves;
}

}  // namespace tarvik::assistant
