/*
 * Answers one question while holding the engine lock from the readiness test to the return. When
 * the engine has a chat server, that server writes the text; otherwise the excerpts found by a
 * direct search of the index stand in for it. The passages become numbered sources, and with the
 * question and the text they feed the dose comparison, the medicine equivalents of the country and
 * the unit conversions. The law references come from the question, the territory and today's date.
 * A text with unsourced numbers or doses is withheld, but its sources and those figures are still
 * returned.
 */
#include "app/assistant/traitement_question.h"

#include <algorithm>
#include <mutex>
#include <set>

#include "app/assistant/demarrage_assistant.h"
#include "moteur/assistant/client_llama.h"
#include "moteur/assistant/preparation_question.h"
#include "moteur/assistant/production_reponse.h"
#include "moteur/assistant/questions.h"
#include "moteur/assistant/references_juridiques.h"
#include "moteur/commun/erreurs_partagees.h"
#include "moteur/commun/horloge.h"
#include "moteur/commun/texte.h"
#include "moteur/doses/bdpm.h"
#include "moteur/doses/conversions_unites.h"
#include "moteur/doses/ecarts_doses.h"

namespace tarvik::app {

namespace as = assistant;
using bibliotheque::Passage;

namespace {

// "Title (year), p. n", made "…, Wikipédia, copie du 2024-05, licence CC BY-SA" for an encyclopaedia excerpt.
as::PassageReponse source(const Passage& p, std::uint64_t numero, bool anglais, const std::set<std::uint64_t>& cites) {
    as::PassageReponse s;
    s.id = p.id;
    s.numero = numero;
    s.reference = bibliotheque::reference_source(p);
    if (const auto id = as::decouper_id_wikipedia(p.document_id)) {
        // The licence wording follows the excerpt's own language, whereas the conversions below
        // follow the household's.
        s.reference += p.langue == "en" ? ", Wikipedia, copy of " + id->date + ", CC BY-SA license"
                                        : ", Wikipédia, copie du " + id->date + ", licence CC BY-SA";
        s.wikipedia = as::WikipediaPassage{id->fichier, id->chemin, id->date};
    }
    s.document_id = p.document_id;
    s.annee = p.annee;
    s.langue = p.langue;
    s.texte = p.texte;
    s.cite = cites.contains(numero);
    s.conversions = doses::conversions_unites(p.texte, anglais);
    return s;
}

// Adds the entries whose key is not in the list yet.
template <class T, class Cle>
void ajouter_nouveaux(std::vector<T>& liste, std::vector<T> entrees, Cle cle) {
    // Each entry is compared with the list as it grows, so duplicates within `entrees` are dropped
    // too. The first entry with a given key wins, and the order of arrival is kept.
    for (auto& e : entrees)
        if (std::none_of(liste.begin(), liste.end(), [&](const T& x) { return cle(x) == cle(e); }))
            liste.push_back(std::move(e));
}

// The fields are filled by position: two fields of the same type swapped here or in
// EquivalentEtatsUnis would still compile and put values under the wrong names.
as::EquivalentEtatsUnis equivalent_us(const as::MedicamentCite& m) {
    return {m.nom, m.generique_us, m.marques_us, m.delivrance, m.libelle_delivrance, m.rxcui, m.date_verification};
}

}  // namespace

as::ReponseAssistant traiter_question(EtatAssistant& etat, std::string_view question, const as::Territoire& territoire,
                                      bool wikipedia, const std::optional<as::FicheFoyer>& fiche,
                                      const as::EnvoiMessage& envoi_demande) {
    const foyer::Territoire pays = territoire.pays;
    // Every territory but France gets English messages, the English Wikipedia and English
    // conversions.
    const bool anglais = pays != foyer::Territoire::france;
    // Read before the lock: a stop asked while this question waited for it
    // ends it too. One asked while the answer streams is thrown from the
    // next message, which ends the transfer: the server sees the stream
    // closed and frees its slot for the next question.
    const std::uint64_t arrets = etat.arrets.load();
    // The stop is tested only when a message is sent. If the count goes from 4 to 5 after the
    // question read 4, the next message throws instead of reaching the caller.
    const as::EnvoiMessage envoi = [&](const as::MessageAuFil& message) {
        if (etat.arrets.load() != arrets)
            throw erreur_selon_langue(anglais, "Question arrêtée à la demande.", "Question stopped on request.");
        envoi_demande(message);
    };
    const std::lock_guard verrou(etat.moteur_verrou);
    as::MoteurAssistant& moteur = moteur_pret(etat, pays, envoi);
    // Besides announcing the search, this message is a stop test: a question stopped while it
    // waited for the lock ends here at the latest, before any searching.
    envoi(as::Recherche{});
    const as::ReglagesPalier reglages = as::reglages_palier(moteur.palier);

    // Stays null when the user refuses Wikipedia or when no archive in the household's language is
    // loaded. It points into the engine's own list, so it is valid only while the lock is held.
    const wikipedia::WikipediaDisponible* archive = nullptr;
    if (wikipedia) {
        const std::string_view langue = anglais ? "en" : "fr";
        for (const auto& w : moteur.wikipedias)
            if (w.langue == langue) {
                archive = &w;
                break;
            }
    }

    const bool discussion = moteur.serveur_discussion.has_value();
    as::Reponse r;
    if (discussion) {
        r = as::produire_reponse(moteur, question, archive, reglages, pays, fiche, envoi);
    } else {
        const auto debut = std::chrono::steady_clock::now();
        // The question goes to the embeddings server as a batch of one. If no vector comes back,
        // the search is given an empty one along with the question's text.
        const auto vecteurs = as::vecteurs_textes(moteur.serveur_vecteurs, {std::string(question)});
        r.passages = bibliotheque::rechercher_passages(moteur.index, moteur.vecteurs, question,
                                                       vecteurs.empty() ? std::vector<float>{} : vecteurs.front(),
                                                       reglages.extraits);
        r.question = std::string(question);
        // Without a chat model, finding no excerpt is the only refusal; otherwise the text stays
        // empty and the excerpts are the answer.
        r.refus = r.passages.empty();
        if (r.refus) r.texte = std::string(as::reponse_sans_source(pays));
        r.duree_ms = as::duree_ms_depuis(debut);
    }
    // Reached only when nothing was thrown, so a failed or stopped question does not count here as
    // use of the engine.
    noter_usage(etat, std::chrono::steady_clock::now());

    as::ReponseAssistant a;
    // One unsourced number or one unsourced dose is enough to hold the whole text back.
    a.bloquee = !r.nombres_non_sources.empty() || !r.doses_non_sourcees.empty();
    const std::set<std::uint64_t> cites(r.numeros_cites.begin(), r.numeros_cites.end());
    // Sources are numbered from 1, as in the answer's citations: citation 3 is r.passages[2].
    // Reordering or filtering the passages before this point would attach citations to the wrong
    // source.
    for (std::size_t i = 0; i < r.passages.size(); ++i) a.passages.push_back(source(r.passages[i], i + 1, anglais, cites));

    // Without a model, or when its answer is held back or a refusal, every
    // excerpt counts; otherwise only those the answer cites.
    const bool tous = !discussion || a.bloquee || r.refus;
    std::vector<std::uint64_t> comptes;
    // The household's own record, under the id "foyer", is not compared as a dose source. The list
    // keeps the numbers from 1, since r.passages is passed on whole.
    for (const auto& s : a.passages)
        if (s.document_id != "foyer" && (tous || s.cite)) comptes.push_back(s.numero);
    a.ecarts = doses::ecarts_de_doses(anglais, question, r.passages, comptes);

    // The answer comes first, so its medicines head the lists. A withheld text is replaced by an
    // empty string, otherwise the equivalents would reveal medicines it names.
    std::vector<std::string> textes{a.bloquee ? std::string() : r.texte};
    for (const auto& s : a.passages)
        if (!discussion || r.refus || a.bloquee || s.cite) textes.push_back(s.texte);
    for (const auto& t : textes) {
        switch (pays) {
            case foyer::Territoire::france:
                // Without the BDPM data a French household simply gets no equivalents. The text is
                // stripped of its accents before the names are looked up.
                if (moteur.bdpm)
                    ajouter_nouveaux(a.equivalents,
                                     doses::equivalents_france(replier_accents(t), *moteur.bdpm,
                                                               doses::medicaments_de_base()),
                                     [](const doses::EquivalentFrance& e) { return e.nom_france; });
                break;
            case foyer::Territoire::etats_unis: {
                std::vector<as::EquivalentEtatsUnis> us;
                for (const auto& m : as::medicaments_de_la_question(t)) us.push_back(equivalent_us(m));
                ajouter_nouveaux(a.equivalents_etats_unis, std::move(us),
                                 [](const as::EquivalentEtatsUnis& e) { return e.generique; });
                break;
            }
            case foyer::Territoire::royaume_uni:
                ajouter_nouveaux(a.equivalents_royaume_uni, as::medicaments_britanniques(t),
                                 [](const as::EquivalentRoyaumeUni& e) { return e.nom_royaume_uni; });
                break;
        }
    }

    // Based on the question and not on the answer, so a refusal or a withheld text does not remove
    // the references.
    auto lois = as::references_juridiques(question, territoire, date_du_jour_utc(horloge_systeme()));
    a.lois_etats_unis = std::move(lois.lois_etats_unis);
    a.lois_royaume_uni = std::move(lois.lois_royaume_uni);
    a.reglementation_locale = std::move(lois.reglementation_locale);

    a.question = r.question;
    a.texte = a.bloquee ? std::string() : r.texte;
    // These two lists are copied even when the text is withheld: they are what made `bloquee`
    // true.
    a.nombres_non_sources = r.nombres_non_sources;
    a.doses_non_sourcees = r.doses_non_sourcees;
    a.modele = moteur.modele;
    if (!a.bloquee) a.conversions = doses::conversions_unites(r.texte, anglais);
    a.duree_ms = r.duree_ms;
    a.refus = r.refus;
    a.palier = moteur.palier;
    return a;
}

}  // namespace tarvik::app
