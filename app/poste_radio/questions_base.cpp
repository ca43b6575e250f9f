/*
 * Answers questions received over the radio with the offline assistant and turns each result into
 * a message short enough to send. A question is first admitted to the queue, then waits on its own
 * detached thread for its turn, since answers are produced one at a time. The assistant's text has
 * its citations renumbered to match the passage ids sent with it, and is then shortened. Success,
 * failure and refusal all end in the same delivery step, which records, saves, sends and notifies.
 */
#include "app/poste_radio/questions_base.h"

#include <algorithm>
#include <charconv>
#include <system_error>
#include <thread>
#include <limits>

#include "app/assistant/etat_assistant.h"
#include "app/assistant/traitement_question.h"
#include "app/poste_radio/etat_radio.h"
#include "moteur/assistant/empreinte_bibliotheque.h"
#include "moteur/bibliotheque/index_passages.h"
#include "moteur/commun/horloge.h"
#include "moteur/commun/texte.h"
#include "radio/poste/fichiers_poste.h"
#include "radio/poste/tenue_poste.h"

namespace tarvik::app {

namespace {

// The mark takes 6 bytes: a space, two brackets and a three-byte ellipsis. 414 + 6 = 420, which is
// texte_radio_max.
constexpr std::size_t coupe_max = 414;      // leaves room for " […]"
constexpr std::size_t fin_phrase_min = 140;  // a sentence end before this cuts too much
constexpr std::size_t echec_max_caracteres = 400;
constexpr std::string_view tiret_demi = "\u2013";

bool blanc_ascii(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

bool personnel(const assistant::PassageReponse& p) { return p.document_id.starts_with("perso-"); }
bool transmissible(const assistant::PassageReponse& p) { return !personnel(p) && !p.wikipedia; }

// Splits at any of the separators (each one or more bytes long).
std::vector<std::string_view> couper(std::string_view texte, std::initializer_list<std::string_view> separateurs) {
    // Empty parts are kept: "1,,2" gives "1", "" and "2", and an empty text gives one empty part.
    // Callers drop the empty ones when no number can be read from them.
    std::vector<std::string_view> parties;
    std::size_t debut = 0;
    for (std::size_t i = 0; i < texte.size();) {
        bool coupe = false;
        for (const std::string_view s : separateurs) {
            if (texte.substr(i).starts_with(s)) {
                parties.push_back(texte.substr(debut, i - debut));
                i += s.size();
                debut = i;
                coupe = true;
                break;
            }
        }
        if (!coupe) ++i;
    }
    parties.push_back(texte.substr(debut));
    return parties;
}

std::optional<std::uint64_t> lire_nombre(std::string_view partie) {
    std::string_view t = rogner_blancs_vue(partie);
    if (t.starts_with('+')) t.remove_prefix(1);
    std::uint64_t n = 0;
    const auto [fin, erreur] = std::from_chars(t.data(), t.data() + t.size(), n);
    // The whole part must be one number: "12 3" and a value beyond 64 bits both give nothing.
    if (t.empty() || erreur != std::errc() || fin != t.data() + t.size()) return std::nullopt;
    return n;
}

// Only digits, spaces and the list and range marks may stand in a citation.
bool contenu_de_citation(std::string_view contenu) {
    for (std::size_t i = 0; i < contenu.size(); ++i) {
        const char c = contenu[i];
        if ((c >= '0' && c <= '9') || c == ' ' || c == ',' || c == ';' || c == '-') continue;
        if (contenu.substr(i).starts_with(tiret_demi)) {
            // The dash is three bytes long; the loop's own increment accounts for the last one.
            i += tiret_demi.size() - 1;
            continue;
        }
        return false;
    }
    return true;
}

}  // namespace

// Copies the text while rewriting its brackets. With positions {3: 1, 7: 2}, "[3, 7]" becomes "[1,
// 2]", "vrai [5]." becomes "vrai." and "[note]" stays as it is, because its content is not a
// citation.
std::string renumeroter_citations(std::string_view texte, const std::map<std::uint64_t, std::size_t>& positions) {
    std::string sortie;
    std::size_t i = 0;
    while (i < texte.size()) {
        const std::size_t ouvre = texte.find('[', i);
        if (ouvre == std::string_view::npos) break;
        sortie.append(texte.substr(i, ouvre - i));
        const std::size_t ferme = texte.find(']', ouvre + 1);
        if (ferme == std::string_view::npos) {
            // An unclosed bracket is ordinary text: going back to it lets the final append copy it
            // with all that follows.
            i = ouvre;
            break;
        }
        const std::string_view contenu = texte.substr(ouvre + 1, ferme - ouvre - 1);
        i = ferme + 1;
        if (!contenu_de_citation(contenu)) {
            sortie.append(texte.substr(ouvre, ferme + 1 - ouvre));
            continue;
        }
        // The set sorts the places and removes duplicates, so "[7, 3, 3]" with the positions above
        // also gives "[1, 2]".
        std::set<std::size_t> places;
        for (const std::string_view item : couper(contenu, {",", ";"})) {
            std::vector<std::uint64_t> nombres;
            for (const std::string_view partie : couper(item, {"-", tiret_demi}))
                if (const auto n = lire_nombre(partie)) nombres.push_back(*n);
            std::vector<std::uint64_t> cites = nombres;
            // A range is expanded only up to ten numbers: "3-12" cites 3 to 12, while "3-13" cites
            // just its two ends. The order is tested before the subtraction because an unsigned
            // difference would wrap on "7-3", which also keeps its two ends.
            if (nombres.size() == 2 && nombres[0] <= nombres[1] && nombres[1] - nombres[0] < 10) {
                cites.clear();
                for (std::uint64_t n = nombres[0]; n <= nombres[1]; ++n) cites.push_back(n);
            }
            for (const std::uint64_t n : cites)
                if (const auto p = positions.find(n); p != positions.end()) places.insert(p->second);
        }
        // Nothing cited here was kept. The blanks already written go too, so that no gap is left
        // before the punctuation that follows.
        if (places.empty()) {
            while (!sortie.empty() && blanc_ascii(sortie.back())) sortie.pop_back();
            continue;
        }
        sortie += '[';
        bool premier = true;
        for (const std::size_t p : places) {
            if (!premier) sortie += ", ";
            sortie += std::to_string(p);
            premier = false;
        }
        sortie += ']';
    }
    sortie.append(texte.substr(std::min(i, texte.size())));
    return sortie;
}

// A full stop inside "3.5" is not an end, since a digit follows it. The result is always greater
// than `depuis`, so a caller can pass the last result back in and be sure to advance.
std::optional<std::size_t> fin_de_phrase_suivante(std::string_view texte, std::size_t limite, std::size_t depuis) {
    for (std::size_t i = depuis; i < texte.size() && i + 1 <= limite; ++i) {
        const char c = texte[i];
        if (c != '.' && c != '!' && c != '?' && c != '\n') continue;
        if (i + 1 == texte.size() || blanc_ascii(texte[i + 1])) return i + 1;
    }
    return std::nullopt;
}

std::string raccourcir_pour_radio(std::string_view brut) {
    const std::string_view texte = rogner_blancs_vue(brut);
    // Sizes are counted in bytes, not characters, so accented text reaches the limit sooner.
    if (texte.size() <= texte_radio_max) return std::string(texte);
    std::optional<std::size_t> derniere;
    for (auto fin = fin_de_phrase_suivante(texte, coupe_max); fin; fin = fin_de_phrase_suivante(texte, coupe_max, *fin))
        derniere = fin;
    std::size_t coupe;
    // With sentence ends at 90 and 300 the cut falls at 300; with the only one at 90, the text is
    // cut at a space instead, to keep more of it.
    if (derniere && *derniere > fin_phrase_min) {
        coupe = *derniere;
    } else {
        // Steps back off UTF-8 continuation bytes so that a cut at this limit never splits a
        // character. Reading the byte at 414 is valid because the text is longer than 420 bytes
        // here.
        std::size_t limite = coupe_max;
        while (limite > 0 && (static_cast<unsigned char>(texte[limite]) & 0xC0) == 0x80) --limite;
        const std::size_t espace = texte.substr(0, limite).rfind(' ');
        // Without a space before the limit, the cut falls at the limit itself, inside the word.
        coupe = espace == std::string_view::npos ? limite : espace;
    }
    std::string_view garde = texte.substr(0, coupe);
    while (!garde.empty() && blanc_ascii(garde.back())) garde.remove_suffix(1);
    return std::string(garde) + " […]";
}

std::string phrase_echec_question(std::string_view question, std::string_view raison) {
    return tronquer_avec_points(
        "La base ne peut pas répondre à « " + std::string(question) + " » : " + std::string(raison),
        echec_max_caracteres);
}

// Blocks until the assistant has finished; the progress messages are discarded. The index is then
// opened to stamp the answer with its fingerprint, which the receiver compares with its own
// library before showing passages.
ReponseBase repondre_question_radio(EtatAssistant& assistant, const fs::path& donnees,
                                    const assistant::Territoire& territoire, std::string_view question) {
    const assistant::ReponseAssistant r =
        traiter_question(assistant, question, territoire, false, std::nullopt, [](const assistant::MessageAuFil&) {});
    base::Connexion index = bibliotheque::ouvrir_index_passages(donnees / "index/pelmun.sqlite");
    ReponseBase reponse;
    reponse.empreinte_index = assistant::empreinte_bibliotheque(index);
    reponse.refus = r.refus;

    std::map<std::uint64_t, std::size_t> positions;
    std::vector<const assistant::PassageReponse*> gardes;
    for (const auto& p : r.passages) {
        if (gardes.size() == passages_radio_max) break;
        // A held-back answer sends its passages even when uncited, because its replacement text
        // asks the reader to consult them.
        if ((p.cite || r.bloquee) && transmissible(p)) {
            gardes.push_back(&p);
            // The size is taken after the insertion, so places start at 1: the first passage kept
            // is shown as [1].
            positions.emplace(p.numero, gardes.size());
        }
    }
    const bool anglais = territoire.pays != foyer::Territoire::france;
    // Looks at all the passages, including those after the sixth one kept, so a citation that
    // cannot be sent is noticed wherever it stands.
    const bool cite_non_transmis =
        std::any_of(r.passages.begin(), r.passages.end(), [](const auto& p) { return p.cite && !transmissible(p); });
    std::string texte;
    // The order of the cases matters: a refusal keeps its own words, whatever else is set. The two
    // fixed sentences replace the assistant's text entirely, so wording drawn from a personal
    // document does not go out with them.
    if (r.refus) texte = r.texte;
    else if (r.bloquee)
        texte = anglais ? "Answer held back by the number check: read the passages."
                        : "Réponse retenue par le contrôle des chiffres : lisez les passages.";
    else if (cite_non_transmis)
        texte = anglais ? "The answer relies on personal documents of the base station, which are not sent. Passages "
                          "from the shared library:"
                        : "La réponse s'appuie sur des documents personnels de la base, qui ne sont pas transmis. "
                          "Passages de la bibliothèque commune :";
    else texte = renumeroter_citations(r.texte, positions);
    for (const auto* p : gardes)
        if (p->id >= 0 && p->id <= std::numeric_limits<std::uint32_t>::max())
            reponse.passages.push_back(static_cast<std::uint32_t>(p->id));
    // Shortened last, because renumbering and the fixed sentences change the length.
    reponse.texte = raccourcir_pour_radio(texte);
    return reponse;
}

// The returned function owns its share of the assistant and its own copies of the folder and
// territory, so it can outlive the caller and run on other threads.
RepondeurRadio repondeur_radio(std::shared_ptr<EtatAssistant> assistant, fs::path donnees,
                               assistant::Territoire territoire) {
    return [assistant = std::move(assistant), donnees = std::move(donnees),
            territoire = std::move(territoire)](std::string_view question) {
        return repondre_question_radio(*assistant, donnees, territoire, question);
    };
}

// The question being answered counts too: with one in progress and two waiting, a fourth is
// refused. The place stays taken until terminer or retirer gives it back, so each admission needs
// exactly one of them.
bool FileQuestionsBase::admettre(std::uint32_t demandeur) {
    std::lock_guard verrou(verrou_);
    if (demandeurs_.size() >= en_cours_max || demandeurs_.contains(demandeur)) return false;
    demandeurs_.insert(demandeur);
    return true;
}

void FileQuestionsBase::attendre_tour() {
    std::unique_lock verrou(verrou_);
    // The condition is checked again at each wake-up, and the turn is taken under the same lock,
    // so two threads cannot both get it. Waiting questions are not served in a guaranteed order.
    tour_.wait(verrou, [&] { return !occupe_; });
    occupe_ = true;
}

// To be called only by the thread that holds the turn, as it frees both the turn and the asker's
// place. Waking one thread is enough, since a single turn is freed.
void FileQuestionsBase::terminer(std::uint32_t demandeur) {
    {
        std::lock_guard verrou(verrou_);
        if (const auto it = demandeurs_.find(demandeur); it != demandeurs_.end()) demandeurs_.erase(it);
        occupe_ = false;
    }
    tour_.notify_one();
}

// Leaves occupe_ alone: the turn may belong to another question, and clearing it would let two
// answers run together.
void FileQuestionsBase::retirer(std::uint32_t demandeur) {
    std::lock_guard verrou(verrou_);
    if (const auto it = demandeurs_.find(demandeur); it != demandeurs_.end()) demandeurs_.erase(it);
}

namespace {

// Steps after the answer: record, save, hand to the station, notify.
void remettre_reponse(const ContexteReponses& c, std::uint32_t demandeur, const radio::MessageAir& message) {
    std::optional<radio::MessageRadio> record;
    {
        // The lock covers the record and the save, and is released before the order is sent and
        // the callback runs, so neither runs with the state locked by this function.
        std::lock_guard verrou(c.radio->verrou);
        radio::StatutPoste& s = c.radio->statut;
        record = radio::poste::consigner_message_poste(s, s.noeud.value_or(0), demandeur, message, "en-attente",
                                                       std::nullopt, static_cast<std::uint64_t>(horloge_systeme().maintenant_ms()));
        try {
            radio::enregistrer_etat_radio(c.radio->dossier_radio, s);
        } catch (const std::exception&) {
            // the record is kept in memory; the next save writes it
        }
    }
    // A stopped station refuses the order: the record stays, nothing more to do.
    if (record) (void)c.ordres.envoyer(radio::poste::EnvoyerSuivi{record->id, demandeur, message});
    else (void)c.ordres.envoyer(radio::poste::Envoyer{0, demandeur, message});
    // The callback is optional, and calling an empty std::function would throw.
    if (c.notifier) c.notifier(std::nullopt);
}

// A failure travels as a plain text message, whereas a success is a Reponse carrying the
// question's number.
radio::MessageAir echec(std::string_view question, std::string_view raison) {
    return radio::Texte{phrase_echec_question(question, raison)};
}

}  // namespace

void lancer_reponse_question(const ContexteReponses& contexte, RepondeurRadio repondeur, std::uint32_t demandeur,
                             std::uint16_t numero, std::string question) {
    if (!contexte.file->admettre(demandeur)) {
        // The refusal is delivered on the caller's thread, which therefore takes the status lock
        // and writes the files. No place was taken, so none is given back.
        remettre_reponse(contexte, demandeur, echec(question, FileQuestionsBase::refus_file));
        return;
    }
    try {
        // The thread is detached, so it holds copies: the context's shared pointers keep the state
        // and the queue alive until it ends. The question is copied, not moved, because the
        // handler below still needs it if the thread cannot start.
        std::thread([contexte, repondeur = std::move(repondeur), demandeur, numero, question]() {
            contexte.file->attendre_tour();
            radio::MessageAir message;
            // An exception leaving a thread's function ends the program, and would also skip the
            // release of the turn. It becomes the failure sentence instead.
            try {
                const ReponseBase r = repondeur(question);
                message = radio::Reponse{numero, r.empreinte_index, r.refus, r.passages, r.texte};
            } catch (const std::exception& e) {
                message = echec(question, e.what());
            }
            // The turn is given back before delivery, so the next question can start while this
            // answer is being saved and sent.
            contexte.file->terminer(demandeur);
            remettre_reponse(contexte, demandeur, message);
        }).detach();
    } catch (const std::system_error& e) {
        // The thread did not start, so it never took the turn: only the asker's place is released,
        // then the failure is delivered from here.
        contexte.file->retirer(demandeur);
        remettre_reponse(contexte, demandeur, echec(question, e.what()));
    }
}

}  // namespace tarvik::app
