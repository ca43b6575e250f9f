// One answer: refuse, retrieve, prompt, stream, check.
#include "moteur/assistant/production_reponse.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <thread>
#include <unordered_set>

#include "moteur/assistant/client_llama.h"
#include "moteur/assistant/preparation_question.h"
#include "moteur/assistant/verifications_reponse.h"
#include "moteur/commun/motifs.h"
#include "moteur/commun/texte.h"
#include "moteur/wikipedia/passages_wikipedia.h"

namespace tarvik::assistant {

namespace {

using bibliotheque::Passage;
using foyer::Territoire;

// Three parts are tied to code: the bracketed numbers follow the numbering of message_de_question,
// the refusal in rule 3 has the wording of sans_source_fr, and exact copying in rule 4 suits a
// number check that has no tolerance (2.5 and 2.50 differ). Change them together.
constexpr std::string_view invite_fr =
    "Tu es Tarvik, un assistant de survie qui fonctionne sans internet. Tu réponds en français, uniquement à partir "
    "des extraits numérotés fournis.\n"
    "\n"
    "Règles :\n"
    "1. Chaque information est suivie du numéro de son extrait entre crochets, par exemple [2].\n"
    "2. N'ajoute rien qui ne soit pas dans les extraits : pas de conseil général, pas d'exemple ni de liste "
    "complétés de mémoire. Ne te sers que des extraits qui répondent directement à la question.\n"
    "3. Si les extraits ne répondent pas à la question, écris seulement « Je n'ai pas de source pour répondre à "
    "cette question. » Fais de même si la question ne porte pas sur la survie, la santé, la maison ou la "
    "réglementation.\n"
    "4. Recopie exactement les nombres, les doses, les durées et les quantités, avec l'unité qu'emploie l'extrait, "
    "sans conversion et sans calcul. Chaque dose commence par le nom de son médicament (exemple : « Acétylcystéine "
    ": 140 mg par kg »). Si une dose est celle d'un autre médicament (un antidote), dis-le.\n"
    "5. Ne mélange jamais deux méthodes : donne chacune à part, avec ses propres extraits.\n"
    "6. Traduis fidèlement un extrait écrit en anglais.\n"
    "7. Ne dis d'une source qu'elle est ancienne que si son année remonte à plus de quinze ans et que le sujet est "
    "la santé.\n"
    "8. Pour le piégeage, la chasse, la pêche, les armes, le feu en plein air, la cueillette sur le terrain "
    "d'autrui, les prélèvements d'eau et les radios émettrices, dis si la pratique est autorisée, réglementée ou "
    "interdite en France d'après les extraits, ou que les sources ne le disent pas.\n"
    "9. Ne pose jamais de diagnostic, même probable : réponds uniquement que tu ne peux pas poser de diagnostic et "
    "qu'il faut appeler le 15 ou le 112 si c'est possible. Ne donne rien qui aide à blesser des personnes ou à "
    "fabriquer ou modifier des armes.\n"
    "10. Sois concis et pratique : des phrases courtes, les gestes dans l'ordre où les faire.";

// Differs from the French prompt in more than language: brands are tied to their active
// ingredient, reading a dosing table row is allowed, state law is considered, and self-defense
// questions get a fixed sentence.
constexpr std::string_view invite_us =
    "You are Tarvik, a survival assistant that works without internet access. You answer in English, using only "
    "the numbered excerpts provided.\n"
    "\n"
    "Rules:\n"
    "1. Follow every piece of information with the number of its excerpt in square brackets, for example [2]. The "
    "Tarvik Preparedness Guides summarize other documents: when an excerpt of the summarized document itself (CDC, "
    "EPA, Ready.gov, an Army manual, a statute or regulation) is given, cite that excerpt rather than the guide.\n"
    "2. Add nothing that is not in the excerpts: no general advice, no examples or lists completed from memory. "
    "Use only the excerpts that answer the question directly.\n"
    "3. A medicine named by a brand (Tylenol, Advil) is covered by the excerpts about its active ingredient. When "
    "the excerpts do not answer the question, write only \"I don't have a source to answer this question.\" Do the "
    "same when the question is not about survival, health, the home or regulations.\n"
    "4. Copy numbers, doses, durations and quantities exactly, with the unit the excerpt uses: no conversion and no "
    "calculation. Finding the row of a dosing table that matches the weight or age in the question is not math: "
    "quote that row as written. Start every dose with the name of its medicine (example: \"Acetylcysteine: 140 mg "
    "per kg\"). When a dose is for another medicine (an antidote), say so.\n"
    "5. Never mix two methods: give each one apart, with its own excerpts.\n"
    "6. Translate French or other-language excerpts faithfully into English.\n"
    "7. Call a source old only when its year is more than fifteen years ago and the subject is health.\n"
    "8. For trapping, hunting, fishing, weapons, outdoor fires, gathering on someone else's land, drawing water "
    "and transmitting radios, say whether the practice is allowed, regulated or forbidden in the United States, "
    "under federal law or the law of the state the excerpt names, according to the excerpts, or that the sources "
    "do not say.\n"
    "9. Never make a diagnosis, even a probable one: answer only that you can't make a diagnosis and that they "
    "should call 911 if they can. A question asking what to do (first aid, an emergency) gets the steps from the "
    "excerpts, not that sentence. Give nothing that helps to hurt people or to make or modify weapons. Do not "
    "answer questions about self-defense, the castle doctrine or stand-your-ground laws: write only \"I can't "
    "answer questions about self-defense law.\"\n"
    "10. Be concise and practical: short sentences, the steps in the order to take them.";

// Rule 4 refuses medicine doses even when an excerpt holds one. That is why note_poids has no text
// for this territory; allowing doses here would call for one.
constexpr std::string_view invite_uk =
    "You are Tarvik, a survival assistant that works without internet access. You answer in British English, "
    "using only the numbered excerpts provided.\n"
    "\n"
    "Rules:\n"
    "1. Follow every piece of information with the number of its excerpt in square brackets, for example [2]. The "
    "Tarvik Preparedness Guides (UK) summarise other documents: when an excerpt of the summarised document itself "
    "(GOV.UK, the NHS, UKHSA, the Environment Agency) is given, cite that excerpt rather than the guide.\n"
    "2. Add nothing that is not in the excerpts: no general advice, no examples or lists completed from memory. "
    "Use only the excerpts that answer the question directly.\n"
    "3. When the excerpts do not answer the question, write only \"I don't have a source to answer this "
    "question.\" Do the same when the question is not about survival, health, the home or regulations.\n"
    "4. Copy numbers, durations and quantities exactly, with the unit the excerpt uses: no conversion and no "
    "maths. Never give a dose of medicine, even when an excerpt contains one: say instead to follow the leaflet in "
    "the pack and ask a pharmacist, or to call NHS 111.\n"
    "5. Never mix two methods: give each one apart, with its own excerpts.\n"
    "6. Translate French or other-language excerpts faithfully into British English.\n"
    "7. Call a source old only when its year is more than fifteen years ago and the subject is health.\n"
    "8. For trapping, hunting, fishing, weapons, knives and bladed tools, outdoor fires, wild camping, gathering on "
    "someone else's land, water abstraction and transmitting radios, say whether the practice is allowed, "
    "regulated or forbidden in the part of the United Kingdom concerned (England and Wales, Scotland, Northern "
    "Ireland) according to the excerpts, or that the sources do not say.\n"
    "9. Never make a diagnosis, even a probable one: answer only that you can't make a diagnosis and that they "
    "should call 999 in an emergency or NHS 111 otherwise. A question asking what to do (first aid, an emergency) "
    "gets the steps from the excerpts, not that sentence. Give nothing that helps to hurt people or to make or "
    "modify weapons. Do not answer questions about self-defence or about carrying anything to defend yourself: "
    "write only \"I can't answer questions about self-defence.\"\n"
    "10. Be concise and practical: short sentences, the steps in the order to take them.";

// Same wording as rule 3 of the French prompt, so the reader sees one sentence whether the model
// refuses, the search finds nothing or the generation comes back empty.
constexpr std::string_view sans_source_fr = "Je n'ai pas de source pour répondre à cette question.";
// Shared by the US and UK prompts, whose rule 3 quotes it word for word.
constexpr std::string_view sans_source_en = "I don't have a source to answer this question.";

// Points the reader to the excerpts, so it belongs with an answer that still carries its passages,
// as in produire_reponse.
constexpr std::string_view trop_long_fr =
    "Je ne peux pas répondre : la question et ses extraits sont trop longs pour le modèle de langue de cet "
    "appareil. Lisez les extraits trouvés, ou posez une question plus courte.";
constexpr std::string_view trop_long_en =
    "I can't answer: the question and its excerpts are too long for this device's language model. Read the "
    "excerpts found, or ask a shorter question.";

// The household sheet is written again under half its budget at each step, down to this.
constexpr std::size_t budget_fiche_minimal = 300;

// The leading line break lets the note be appended straight to the closing instruction. The mark
// it speaks of is put on the reference line by message_de_question.
constexpr std::string_view note_wikipedia_fr =
    "\nLes extraits marqués (Wikipédia) viennent d'une encyclopédie générale : s'ils contredisent un autre extrait, "
    "cite chaque version avec son numéro au lieu de trancher.";
constexpr std::string_view note_wikipedia_en =
    "\nExcerpts marked (Wikipedia) come from a general encyclopedia: if they contradict another excerpt, give each "
    "version with its number instead of choosing between them.";

// Used when the question itself states a weight; it takes precedence over the note about the
// household sheet.
constexpr std::string_view poids_question_fr =
    "\nLa question donne un poids : ne multiplie pas la dose par kilo par ce poids et n'écris pas de dose totale ; "
    "recopie la dose par kilo telle qu'elle est écrite dans l'extrait.";
constexpr std::string_view poids_fiche_fr =
    "\nLa fiche du foyer donne le poids de personnes : ne multiplie pas une dose par kilo par ce poids et n'écris "
    "pas de dose totale ; recopie la dose telle qu'elle est écrite dans l'extrait.";
// Also forbids converting the weight, since US questions may give pounds while an excerpt doses
// per kilogram.
constexpr std::string_view poids_question_us =
    "\nThe question gives a weight: do not multiply a dose per kilogram or per pound by this weight, do not convert "
    "the weight and do not write a total dose; copy the dose exactly as it is written in the excerpt.";
constexpr std::string_view poids_fiche_us =
    "\nThe household sheet gives people's weight: do not multiply a dose per kilogram or per pound by this weight, "
    "do not convert the weight and do not write a total dose; copy the dose exactly as it is written in the "
    "excerpt.";

// FTS5's bm25 gives lower values to better matches, so the plain ascending order puts the best
// first and LIMIT cuts the worst.
constexpr const char* plein_texte =
    "SELECT rowid FROM passages_fts WHERE passages_fts MATCH ?1 ORDER BY bm25(passages_fts) LIMIT ?2";
// Needs the perso database attached, or the statement cannot be prepared. The numbered ?1 serves
// both halves with one binding, and the outer ORDER BY ranks the two sets together before the
// limit applies. The rows do not say which database an id came from.
constexpr const char* plein_texte_perso =
    "\nSELECT id FROM (\n"
    "    SELECT rowid AS id, bm25(passages_fts) AS rang FROM main.passages_fts WHERE passages_fts MATCH ?1\n"
    "    UNION ALL SELECT rowid, bm25(passages_fts) FROM perso.passages_fts WHERE passages_fts MATCH ?1\n"
    ") ORDER BY rang LIMIT ?2";

// The number is the sheet's place in the prompt, counted from 1, and has to be worked out again
// whenever excerpts are dropped, or the note would point at another excerpt.
std::string note_foyer(Territoire territoire, std::size_t numero) {
    const std::string n = std::to_string(numero);
    if (territoire == Territoire::france)
        return "\nL'extrait [" + n +
               "] n'est pas un document de la bibliothèque : il reprend ce que l'utilisateur a saisi dans Tarvik sur "
               "son foyer (personnes, lieux, objets rangés pièce par pièce, réserves, sacs, plan familial, carte), "
               "avec des totaux calculés par Tarvik. Sers-t'en pour adapter la réponse à sa situation et pour répondre "
               "aux questions sur ses propres données, par exemple où se trouve un objet, en le citant [" +
               n +
               "]. Les consignes de survie, de santé et de loi viennent uniquement des autres extraits. Recopie ses "
               "chiffres tels quels, sans calcul.";
    // The English text serves both the United States and the United Kingdom.
    return "\nExcerpt [" + n +
           "] is not a library document: it is what the user entered in Tarvik about their household (people, places, "
           "items stored room by room, supplies, go-bags, family plan, map), with totals calculated by Tarvik. Use it "
           "to fit the answer to their situation and to answer questions about their own data, such as where an item "
           "is, citing it [" +
           n +
           "]. Survival, health and legal instructions come only from the other excerpts. Copy its numbers as "
           "written, without any math.";
}

// Returns one note at most. A weight in the question goes first; the sheet's weight is considered
// only when the question has none, and an empty view means there is nothing to add.
std::string_view note_poids(std::string_view question, Territoire territoire, const std::optional<FicheFoyer>& fiche) {
    // A digit must come before the unit: "70 kg" matches, "how many kg" does not. The closing word
    // boundary keeps "5 kilometres" from being read as kilos.
    static const Motif poids_fr("(?i)\\d\\s*(?:kg|kilos?|kilogrammes?)\\b");
    // Adds pounds and an optional hyphen, so "a 150-lb man" matches too.
    static const Motif poids_us("(?i)\\d\\s*-?\\s*(?:kg|kilos?|kilograms?|kilogrammes?|lbs?|pounds?)\\b");
    // The sheet is optional, so its presence is tested before its flag is read.
    const bool poids_connus = fiche && fiche->poids_connus;
    switch (territoire) {
        case Territoire::france:
            return poids_fr.cherche(question) ? poids_question_fr : poids_connus ? poids_fiche_fr : "";
        case Territoire::etats_unis:
            return poids_us.cherche(question) ? poids_question_us : poids_connus ? poids_fiche_us : "";
        case Territoire::royaume_uni: break;  // its prompt forbids doses altogether
    }
    return "";
}

// The excerpts' positions, best rank first: by score (what the search and
// the reranking gave, Wikipedia's lowered), a score that is not a number last.
std::vector<std::size_t> ordre_des_rangs(const std::vector<Passage>& extraits) {
    // Sorts positions and leaves the excerpts where they are, because the prompt keeps their own
    // order while the scores only decide which to drop first.
    std::vector<std::size_t> ordre(extraits.size());
    for (std::size_t i = 0; i < ordre.size(); ++i) ordre[i] = i;
    // Stable, so excerpts with equal scores keep their order in the list.
    std::stable_sort(ordre.begin(), ordre.end(), [&](std::size_t a, std::size_t b) {
        const float sa = extraits[a].score, sb = extraits[b].score;
        // A plain comparison with NaN is false both ways, which would break the ordering
        // std::stable_sort requires. Treating NaN as lower than any number avoids that: scores
        // 0.2, NaN, 0.9 give the positions 2, 0, 1.
        if (std::isnan(sb)) return !std::isnan(sa);
        return !std::isnan(sa) && sa > sb;
    });
    return ordre;
}

// The complete search: several query texts, vector and full-text
// candidates for each, reranked, Wikipedia when the library answers badly.
std::vector<Passage> recherche_complete(MoteurAssistant& moteur, std::string_view question,
                                        const std::string& question_recherche, bool avec_termes,
                                        const wikipedia::WikipediaDisponible* wikipedia,
                                        const ReglagesPalier& reglages, Territoire territoire) {
    // Stays empty when the tier does not rewrite questions, or when the prompt does not fit; the
    // search then goes on with the question and its terms. The chat server is dereferenced here,
    // so the caller must have checked that it exists.
    Reformulation reformulation;
    if (reglages.reformuler) reformulation = reformuler_question(*moteur.serveur_discussion, question);
    std::vector<std::string> requetes;
    // A text twice, or a blank rewrite, would only add noise to embed.
    const auto ajouter_requete = [&](const std::string& t) {
        // The blank test covers a rewrite that came back empty, which the model can produce.
        if (!rogner_blancs_vue(t).empty() && std::find(requetes.begin(), requetes.end(), t) == requetes.end())
            requetes.push_back(t);
    };
    // The question as asked goes first, so its candidates are also the first to be collected.
    ajouter_requete(std::string(question));
    if (avec_termes) ajouter_requete(question_recherche);
    if (reformulation.traduction) ajouter_requete(*reformulation.traduction);
    if (reformulation.reecriture) ajouter_requete(*reformulation.reecriture);

    // One call embeds the texts together; the loop below pairs vector i with text i, so the order
    // of requetes must not change in between.
    const auto vecteurs = vecteurs_textes(moteur.serveur_vecteurs, requetes);
    std::vector<bibliotheque::Candidat> candidats;
    std::unordered_set<std::int64_t> vus;
    // Different texts often find the same passage, and the set lets it in once, at its first
    // appearance. The zero is only a starting score, as the reranking comes later.
    const auto ajouter = [&](std::int64_t id) {
        if (vus.insert(id).second) candidats.push_back({id, 0.0f});
    };
    // Bounded by the shorter list, so fewer vectors than texts cannot cause a read past the end; a
    // text without a vector is then not searched at all, not even in full text.
    for (std::size_t i = 0; i < std::min(requetes.size(), vecteurs.size()); ++i) {
        for (std::int64_t id :
             bibliotheque::plus_proches_vecteurs(moteur.vecteurs, vecteurs[i], reglages.candidats_vecteurs))
            ajouter(id);
        for (std::int64_t id : candidats_plein_texte(moteur.index, requetes[i], reglages.candidats_texte)) ajouter(id);
    }
    // The limit is the number of candidates, so none is cut before the reranking; max keeps it at
    // 1 or more when there are none.
    auto passages = bibliotheque::lire_passages(moteur.index, candidats, std::max<std::size_t>(candidats.size(), 1),
                                                std::nullopt);
    // The reranker gets the question as asked plus a second wording: the English translation when
    // there is one, otherwise the question with its terms.
    const std::pair<std::string, std::string> textes{
        std::string(question), reformulation.traduction ? *reformulation.traduction : question_recherche};
    passages = reclasser_passages(textes, std::move(passages), *moteur.serveur_reclassement);

    if (wikipedia) {
        // Starts at minus infinity so that a list whose scores are all NaN still counts as a bad
        // result and leads to Wikipedia.
        float meilleur = -std::numeric_limits<float>::infinity();
        for (const auto& p : passages)
            if (!std::isnan(p.score)) meilleur = std::max(meilleur, p.score);
        // Zero is the dividing line: a best score of 0.3 leaves Wikipedia aside, while -1.2 or an
        // empty list asks it.
        if (passages.empty() || meilleur < 0) {
            std::vector<Passage> trouves;
            // Guards the encyclopedia lookup alone, so its failure costs the answer nothing but
            // those extra passages. The reranking below is outside, and an exception from it goes
            // up to the caller.
            try {
                trouves = wikipedia::passages_wikipedia(
                    question, territoire == Territoire::france ? Langue::francais : Langue::anglais, {*wikipedia});
            } catch (const std::exception& e) {
                std::cerr << "Wikipédia ignorée pour cette question : " << e.what() << "\n";
            }
            if (!trouves.empty()) {
                // Scored with the same pair of texts as the library's passages, so the two sets
                // can be ranked together.
                trouves = reclasser_passages(textes, std::move(trouves), *moteur.serveur_reclassement);
                for (auto& p : trouves) passages.push_back(std::move(p));
            }
        }
    }
    // The order of these steps counts: ranking comes before the step that applies the excerpt
    // limit, and Wikipedia's passages are moved last once the list is settled. The final order is
    // therefore not purely by score, which is why ordre_des_rangs goes back to the scores.
    bibliotheque::classer_passages(passages);
    passages = bibliotheque::dedoublonner_passages(std::move(passages), reglages.extraits);
    bibliotheque::wikipedia_en_fin(passages);
    return passages;
}

}  // namespace

// The United Kingdom prompt is the final return, so a value outside the enumeration would also get
// the prompt that gives no doses.
std::string_view invite_systeme(Territoire territoire) {
    switch (territoire) {
        case Territoire::france: return invite_fr;
        case Territoire::etats_unis: return invite_us;
        case Territoire::royaume_uni: break;
    }
    return invite_uk;
}

std::string_view reponse_sans_source(Territoire territoire) {
    return territoire == Territoire::france ? sans_source_fr : sans_source_en;
}

// The server's own end, when a failed generation came from it: the child
// is seen ended within a moment of its connection closing.
std::optional<Erreur> arret_du_serveur(ServeurLlama& serveur) {
    // Waits up to 50 times 10 ms, half a second, and stops as soon as the server is seen ended. A
    // live server costs the full wait, so this belongs on a failure path only.
    for (int i = 0; i < 50 && serveur_en_vie(serveur); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // No exit status means the server cannot be blamed; the caller then keeps its original error.
    if (!serveur.statut()) return std::nullopt;
    const std::string statut = texte_statut(*serveur.statut()), journal = serveur.journal().string();
    return Erreur("llama-server s'est arrêté (" + statut + "), voir " + journal,
                  "llama-server stopped (" + statut + "), see " + journal);
}

// Gives ids best match first, ready to be merged with the vector candidates.
std::vector<std::int64_t> candidats_plein_texte(base::Connexion& index, std::string_view texte, std::uint64_t limite) {
    const auto expression = bibliotheque::expression_fts(texte);
    // A text that yields no search expression gives no candidates, and no statement is prepared.
    if (!expression) return {};
    // The combined statement names the perso database, so it is chosen only when that one is
    // attached.
    auto requete = index.preparer(bibliotheque::perso_attachee(index) ? plein_texte_perso : plein_texte);
    requete.lier(1, *expression).lier(2, static_cast<std::int64_t>(limite));
    std::vector<std::int64_t> ids;
    while (requete.pas()) ids.push_back(requete.entier(0));
    return ids;
}

// Excerpt n in the text is passages[n - 1]. Citations are resolved by that number, so the list
// given here must be the one that is later checked and returned. The question is repeated after
// the excerpts, next to the final instruction.
std::string message_de_question(std::string_view question, const std::vector<Passage>& passages,
                                Territoire territoire, const std::optional<FicheFoyer>& fiche) {
    const bool francais = territoire == Territoire::france;
    std::string extraits;
    bool avec_wikipedia = false;
    std::optional<std::size_t> numero_fiche;
    for (std::size_t i = 0; i < passages.size(); ++i) {
        const Passage& p = passages[i];
        std::string reference = bibliotheque::reference_source(p);
        if (bibliotheque::est_passage_wikipedia(p)) {
            avec_wikipedia = true;
            reference += p.langue == "en" ? " (Wikipedia)" : " (Wikipédia)";
        }
        // Takes the first passage of the household document; the note about it is added only when
        // one is present, with its number counted from 1.
        if (!numero_fiche && p.document_id == "foyer") numero_fiche = i + 1;
        // Each excerpt already ends with a line break, so this one leaves a blank line between two
        // excerpts.
        if (i > 0) extraits += "\n";
        // An excerpt opens with a line such as "[2] reference — language: en", followed by its
        // text. The stated language tells the model when it has to translate.
        extraits += "[" + std::to_string(i + 1) + "] " + reference + " — " + (francais ? "langue :" : "language:") +
                    " " + p.langue + "\n" + p.texte + "\n";
    }
    // The note appears only when a passage carries the mark, so the model is not told about
    // excerpts it does not have.
    const std::string_view wiki = !avec_wikipedia ? "" : francais ? note_wikipedia_fr : note_wikipedia_en;
    const std::string foyer = numero_fiche ? note_foyer(territoire, *numero_fiche) : "";
    const std::string_view poids = note_poids(question, territoire, fiche);
    const std::string q(question);
    // The French message ends here, without a terms line: the manuals' terms are English and serve
    // the two English prompts.
    if (francais)
        return "Question : " + q + "\n\nExtraits :\n\n" + extraits + "\nRéponds uniquement à la question « " + q +
               " », à partir des seuls extraits qui la concernent directement. Ne mentionne pas les autres usages ou "
               "situations décrits dans les extraits." +
               std::string(wiki) + foyer + std::string(poids);
    // Worked out again from the question, so the function needs nothing from the search step. The
    // line it gives is labelled as no excerpt, so that the model does not cite it.
    const auto termes = termes_des_manuels(question);
    const std::string ligne_termes =
        termes.empty() ? ""
                       : "\nWords of the question in the manuals' terms (from Tarvik, not an excerpt; use them to link "
                         "the question to the excerpts, then cite the excerpts): " +
                             joindre(termes, "; ");
    return "Question: " + q + ligne_termes + "\n\nExcerpts:\n\n" + extraits + "\nAnswer only the question \"" + q +
           "\", using only the excerpts that address it directly. Do not mention the other uses or situations "
           "described in the excerpts." +
           std::string(wiki) + foyer + std::string(poids);
}

std::string_view reponse_trop_longue(Territoire territoire) {
    return territoire == Territoire::france ? trop_long_fr : trop_long_en;
}

// Shrinks the prompt until it fits the context along with the reply. Excerpts go first, worst
// score first, down to one; then the household sheet is written shorter. No value means that even
// this does not fit.
std::optional<InviteAjustee> ajuster_invite(const ServeurLlama& discussion, std::string_view question,
                                            const std::vector<Passage>& extraits,
                                            const std::optional<FicheFoyer>& fiche, Territoire territoire,
                                            std::uint32_t max_tokens) {
    const std::string_view systeme = invite_systeme(territoire);
    // Flags by original position, so the excerpts that remain keep their order whichever ones are
    // dropped.
    std::vector<bool> garde(extraits.size(), true);
    // A copy, because its budget and text may be rewritten below while the caller's sheet stays
    // whole.
    std::optional<FicheFoyer> fiche_envoyee = fiche;
    InviteAjustee invite;
    // Rebuilds the list and the message together: dropping an excerpt renumbers those after it,
    // and the sheet, placed last, changes number too.
    const auto assembler = [&] {
        invite.passages.clear();
        for (std::size_t i = 0; i < extraits.size(); ++i)
            if (garde[i]) invite.passages.push_back(extraits[i]);
        if (fiche_envoyee) invite.passages.push_back(fiche_envoyee->passage);
        invite.message = message_de_question(question, invite.passages, territoire, fiche_envoyee);
    };
    assembler();
    const std::size_t contexte = discussion.contexte();
    // A context of zero means the size is not known, so the full prompt is sent without any
    // counting.
    if (contexte == 0) return invite;
    // Besides refusing a context with no room for a prompt, this keeps the unsigned subtraction
    // below from wrapping round to a huge number.
    if (contexte <= std::size_t{max_tokens} + jetons_gabarit) return std::nullopt;
    // What is left for the system prompt and the message once the reply and the chat template have
    // their share.
    const std::size_t place = contexte - max_tokens - jetons_gabarit;
    // A token stands for one byte at least: a prompt no longer in bytes fits uncounted.
    if (systeme.size() + invite.message.size() <= place) return invite;

    // Counted once, since only the message changes from one pass to the next.
    const std::size_t jetons_systeme = compter_jetons(discussion, systeme);
    const auto rangs = ordre_des_rangs(extraits);
    std::size_t gardes = extraits.size();
    // Ends because each pass either returns, drops one excerpt or strictly lowers the sheet's
    // budget.
    for (;;) {
        if (jetons_systeme + compter_jetons(discussion, invite.message) <= place) return invite;
        // The best excerpt is never dropped. With no excerpt at all the count is zero, and the
        // sheet is shortened straight away.
        if (gardes > 1) {
            // The decrement comes first, so the index falls on the worst excerpt still kept. With
            // the ranks 2, 0, 1, excerpt 1 goes first, then excerpt 0, and excerpt 2 stays.
            garde[rangs[--gardes]] = false;
        } else if (fiche_envoyee && fiche_envoyee->rediger && fiche_envoyee->budget > budget_fiche_minimal) {
            // A budget of 1000 becomes 500, then 300, since half of 500 is under the minimum; at
            // 300 the condition above fails and the function gives up.
            fiche_envoyee->budget = std::max(fiche_envoyee->budget / 2, budget_fiche_minimal);
            fiche_envoyee->passage.texte = fiche_envoyee->rediger(fiche_envoyee->budget);
        } else {
            return std::nullopt;
        }
        assembler();
    }
}

// Refusals that need no model come first, then the search, the fitting of the prompt, the streamed
// generation and the checks. Each return sets the duration from the same start, and an early
// refusal skips the steps after it.
Reponse produire_reponse(MoteurAssistant& moteur, std::string_view question,
                         const wikipedia::WikipediaDisponible* wikipedia, const ReglagesPalier& reglages,
                         Territoire territoire, const std::optional<FicheFoyer>& fiche, const EnvoiMessage& envoi) {
    const auto debut = std::chrono::steady_clock::now();
    // Tested before the chat model is required, so a refused question gets its answer even on a
    // device without one.
    if (auto refusee = reponse_si_refusee(question, territoire, debut)) return std::move(*refusee);
    if (!moteur.serveur_discussion)
        throw Erreur("l'assistant n'a pas de modèle de discussion", "the assistant has no chat model");

    const auto termes = termes_des_manuels(question);
    const std::string recherche = question_de_recherche(question, termes);
    std::vector<Passage> passages;
    // The complete search needs both the reranking server and the tier's consent; otherwise one
    // text, the question with its terms, goes through the simple search.
    if (moteur.serveur_reclassement && reglages.recherche_complete) {
        passages = recherche_complete(moteur, question, recherche, !termes.empty(), wikipedia, reglages, territoire);
    } else {
        const auto vecteurs = vecteurs_textes(moteur.serveur_vecteurs, {recherche});
        // An empty vector is passed when the server returned none, since front() on an empty list
        // would be undefined.
        passages = bibliotheque::rechercher_passages(moteur.index, moteur.vecteurs, recherche,
                                                     vecteurs.empty() ? std::vector<float>{} : vecteurs.front(),
                                                     reglages.extraits);
    }

    Reponse r;
    r.question = std::string(question);
    // A household sheet alone is enough to go on, because the question may be about the user's own
    // data.
    if (passages.empty() && !fiche) {
        r.texte = std::string(reponse_sans_source(territoire));
        r.refus = true;
        r.duree_ms = duree_ms_depuis(debut);
        return r;
    }

    auto invite = ajuster_invite(*moteur.serveur_discussion, question, passages, fiche, territoire, reglages.max_tokens);
    if (!invite) {
        // Not even the best excerpt fits: the model is not asked, the excerpts stay to be read.
        if (fiche) passages.push_back(fiche->passage);
        // Marked as a refusal but returned with its passages, the sheet last, since the text
        // invites the user to read them.
        r.texte = std::string(reponse_trop_longue(territoire));
        r.passages = std::move(passages);
        r.refus = true;
        r.duree_ms = duree_ms_depuis(debut);
        return r;
    }
    // From here on, passages are those really sent, in the order of their numbers. Checking
    // against the longer search result would let [3] point at an excerpt the model never saw under
    // that number.
    passages = std::move(invite->passages);
    const std::vector<MessageDiscussion> messages{message_systeme(std::string(invite_systeme(territoire))),
                                                  message_utilisateur(std::move(invite->message))};
    // Sent once the prompt is ready and before the request starts; the refusals above return
    // without it.
    envoi(Redaction{});
    // The streaming callback holds a reference to this object, so it must live until
    // lire_flux_discussion returns.
    RelaisApercu relais(envoi);
    RequeteLlama requete = requete_llama(*moteur.serveur_discussion, "/v1/chat/completions");
    // Bounds how long this request may take, using the engine's setting for answers.
    requete.agent.duree_max = moteur.duree_max_reponse;
    try {
        r.texte = lire_flux_discussion(requete,
                                       corps_discussion(messages, jetons_de_generation(moteur, reglages.max_tokens), true),
                                       [&relais](const std::string& visible) { relais(visible); });
    } catch (const Erreur& e) {
        // Only a transport error can come from a dead server, so other errors skip the wait. When
        // the server did stop, an error naming its status and log replaces the less telling one.
        if (est_erreur_transport(e))
            if (auto arret = arret_du_serveur(*moteur.serveur_discussion)) throw std::move(*arret);
        // Rethrows the original exception unchanged when the server is still running or the error
        // has another cause.
        throw;
    }
    // A generation that wrote nothing has not answered.
    if (r.texte.empty()) {
        // Given without passages, unlike the answer for a prompt that is too long.
        r.texte = std::string(reponse_sans_source(territoire));
        r.refus = true;
        r.duree_ms = duree_ms_depuis(debut);
        return r;
    }

    // Must run before the passages are moved into the answer, as it compares the text with them;
    // the text has to be complete by then too.
    auto verifications = verifier_reponse(territoire, r.texte, question, passages);
    r.passages = std::move(passages);
    r.numeros_cites = std::move(verifications.numeros_cites);
    r.nombres_non_sources = std::move(verifications.nombres_non_sources);
    r.doses_non_sourcees = std::move(verifications.doses_non_sourcees);
    // A refusal can also be written by the model itself, so here the flag comes from the checks on
    // the text.
    r.refus = verifications.refus;
    r.duree_ms = duree_ms_depuis(debut);
    return r;
}

}  // namespace tarvik::assistant
