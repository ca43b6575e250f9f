// Support requests: checks, the queue file, posting and the sending thread.
#include "app/support/support.h"

#include <sys/random.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <iostream>
#include <thread>

#include "app/execution/execution.h"
#include "app/service_web/service_web.h"
#include "app/versions/versions.h"
#include "moteur/chiffrement/dossiers_proteges.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/fichiers.h"
#include "moteur/commun/json_strict.h"
#include "moteur/commun/texte.h"

namespace tarvik::app {

namespace {

using ojson = nlohmann::ordered_json;

// These limits count characters as nombre_caracteres does, after trimming, and both bounds are
// allowed: a message of 10 or 5000 characters passes, one of 9 or 5001 does not.
constexpr std::size_t message_min = 10;
constexpr std::size_t message_max = 5000;
constexpr std::size_t objet_max = 120;
constexpr std::size_t email_max = 200;
// Used when a refusal comes without a reason. envoyer_support puts it after "Message non transmis
// : " and adds the full stop, hence no capital and no final dot.
constexpr const char* phrase_refus = "le serveur a refusé le message";

std::string avec_nombre(const char* avant, std::size_t n, const char* apres) {
    return std::string(avant) + std::to_string(n) + apres;
}

// The address rule of the form, and nothing more: something before the
// first "@", a "." somewhere after it, no white space, at most 200 characters.
bool adresse_valide(const std::string& adresse) {
    const auto arobase = adresse.find('@');
    if (arobase == std::string::npos || arobase == 0) return false;
    if (nombre_caracteres(adresse) > email_max) return false;
    if (adresse.find('.', arobase + 1) == std::string::npos) return false;
    return !contient_blanc(adresse);
}

// Eight random bytes give an id of 16 hexadecimal digits, the high half of each byte first: 0x0f,
// 0xa3 begins "0fa3". retirer_support finds a message by this id.
std::string tirer_identifiant() {
    std::array<std::uint8_t, 8> octets{};
    std::size_t lus = 0;
    // getrandom may be interrupted by a signal or give fewer bytes than asked, so the loop goes on
    // from `lus` until the array is full.
    while (lus < octets.size()) {
        const ssize_t n = ::getrandom(octets.data() + lus, octets.size() - lus, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw Erreur("Tirage aléatoire impossible.");
        lus += static_cast<std::size_t>(n);
    }
    static constexpr char chiffres[] = "0123456789abcdef";
    std::string id;
    for (std::uint8_t o : octets) {
        id += chiffres[o >> 4];
        id += chiffres[o & 0xf];
    }
    return id;
}

std::string systeme_de_l_appareil() {
    // This desktop build runs on Linux only.
    return "linux " + architecture_du_programme();
}

// An absent value is written as null, not left out, so the set of keys never changes.
// texte_optionnel reads null and a missing key back the same way.
ojson optionnel(const std::optional<std::string>& v) { return v ? ojson(*v) : ojson(nullptr); }

Erreur illisible(const std::string& description) { return Erreur("Messages en attente illisibles : " + description + "."); }

// `rang` counts from 0 but is shown from 1: the first entry of the queue is reported as "message
// 1".
std::string texte_requis(const nlohmann::json& j, const char* cle, std::size_t rang) {
    auto it = j.find(cle);
    if (it == j.end() || !it->is_string())
        throw illisible("message " + std::to_string(rang + 1) + ", « " + cle + " » manquant ou n'est pas un texte");
    return it->get<std::string>();
}

std::optional<std::string> texte_optionnel(const nlohmann::json& j, const char* cle, std::size_t rang) {
    auto it = j.find(cle);
    if (it == j.end() || it->is_null()) return std::nullopt;
    if (!it->is_string())
        throw illisible("message " + std::to_string(rang + 1) + ", « " + cle + " » n'est pas un texte");
    return it->get<std::string>();
}

// A single bad entry makes the whole read fail. This protects the queue: callers write back the
// list they read, so skipping the entry here would erase it from the file at the next write.
Message message_depuis_json(const nlohmann::json& j, std::size_t rang) {
    if (!j.is_object()) throw illisible("message " + std::to_string(rang + 1) + " n'est pas un objet");
    Message m;
    m.id = texte_requis(j, "id", rang);
    auto ecrit = j.find("ecrit_le");
    // Negative numbers, fractions and numbers given as text are all refused; 0 is accepted, and
    // valider_demande_support can produce it.
    if (ecrit == j.end() || !ecrit->is_number_unsigned())
        throw illisible("message " + std::to_string(rang + 1) + ", « ecrit_le » manquant ou n'est pas un entier positif");
    m.ecrit_le = ecrit->get<std::uint64_t>();
    m.motif = texte_requis(j, "motif", rang);
    if (!motif_support_valide(m.motif))
        throw illisible("message " + std::to_string(rang + 1) + ", motif inconnu « " + m.motif + " »");
    m.objet = texte_requis(j, "objet", rang);
    m.message = texte_requis(j, "message", rang);
    m.email = texte_optionnel(j, "email", rang);
    m.version = texte_optionnel(j, "version", rang);
    m.systeme = texte_optionnel(j, "systeme", rang);
    m.langue = texte_optionnel(j, "langue", rang);
    m.refus = texte_optionnel(j, "refus", rang);
    return m;
}

// Writes on one line and replaces bytes that are not valid UTF-8 instead of throwing, so an odd
// character in a message can block neither the sending nor the saving of the queue.
std::string compact(const ojson& j) { return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }

// True when the stop was asked.
bool pause(const DelaisSupport& delais, std::chrono::milliseconds duree, std::stop_token arret) {
    // Without a supplied `attendre`, the wait ends early when a stop is asked. A supplied one
    // receives only the duration, so the stop is looked at after it returns.
    if (!delais.attendre) return attendre_ou_arret(arret, duree);
    delais.attendre(duree);
    return arret.stop_requested();
}

}  // namespace

// Applies to new requests and to entries read back from the file. Removing a motive here would
// make a queue that still contains it unreadable.
bool motif_support_valide(const std::string& motif) {
    return motif == "contact" || motif == "fonctionnalite" || motif == "bug" || motif == "contenu";
}

// The same object is the entry in the queue file and the body of the POST, so a field added here
// goes to both. A field must also be read in message_depuis_json, or it is lost when the queue is
// rewritten.
ojson message_en_json(const Message& m) {
    ojson j;
    j["id"] = m.id;
    j["ecrit_le"] = m.ecrit_le;
    j["motif"] = m.motif;
    j["objet"] = m.objet;
    j["message"] = m.message;
    j["email"] = optionnel(m.email);
    j["version"] = optionnel(m.version);
    j["systeme"] = optionnel(m.systeme);
    j["langue"] = optionnel(m.langue);
    j["refus"] = optionnel(m.refus);
    return j;
}

ojson resume_en_json(const Message& m) {
    ojson complet = message_en_json(m);
    ojson j;
    // The text, the address and the device details stay out of the summary. `complet` is a local
    // copy, so its values can be moved out.
    for (const char* cle : {"id", "ecrit_le", "motif", "objet", "refus"}) j[cle] = std::move(complet[cle]);
    return j;
}

ojson resumes_en_json(const std::vector<Message>& messages) {
    ojson liste = ojson::array();
    for (const Message& m : messages) liste.push_back(resume_en_json(m));
    return liste;
}

// Texts are trimmed before they are measured, so "  bonjour  " counts 7 characters and is refused.
// The id and the time are taken only once all checks have passed.
Message valider_demande_support(const Demande& demande, const Horloge& horloge) {
    Message m;
    m.message = rogner_blancs(demande.message);
    m.objet = rogner_blancs(demande.objet);
    const std::size_t longueur = nombre_caracteres(m.message);
    if (longueur < message_min) throw Erreur(avec_nombre("Le message doit faire au moins ", message_min, " caractères."));
    if (longueur > message_max) throw Erreur(avec_nombre("Le message dépasse ", message_max, " caractères."));
    if (m.objet.empty()) throw Erreur("Indiquez un objet.");
    if (nombre_caracteres(m.objet) > objet_max) throw Erreur(avec_nombre("L'objet dépasse ", objet_max, " caractères."));
    if (demande.email) {
        std::string adresse = rogner_blancs(*demande.email);
        if (!adresse.empty()) {
            if (!adresse_valide(adresse)) throw Erreur("L'adresse e-mail n'est pas valide.");
            m.email = std::move(adresse);
        }
    }
    if (!motif_support_valide(demande.motif)) throw Erreur("Motif de demande inconnu : " + demande.motif + ".");
    m.id = tirer_identifiant();
    const std::int64_t ms = horloge.maintenant_ms();
    // Whole seconds: 1999 ms gives 1. A clock set before 1970 gives 0, because a negative value
    // turned into an unsigned one would become huge.
    m.ecrit_le = ms > 0 ? static_cast<std::uint64_t>(ms / 1000) : 0;
    m.motif = demande.motif;
    // Without the user's agreement both fields stay empty and go out as null.
    if (demande.joindre_appareil) {
        m.version = TARVIK_VERSION;
        m.systeme = systeme_de_l_appareil();
    }
    // An unknown language is dropped without refusing the request: "en-GB" is kept, "en-US" ends
    // as null.
    if (demande.langue && (*demande.langue == "fr" || *demande.langue == "en" || *demande.langue == "en-GB"))
        m.langue = demande.langue;
    return m;
}

// A damaged or locked queue must throw and not pass for an empty one: callers write back what they
// read, and writing an empty list erases the file.
std::vector<Message> lire_messages_support(const fs::path& chemin) {
    struct stat info {};
    // No file is the normal state of an empty queue, since ecrire_messages_support removes it with
    // the last message.
    if (::stat(chemin.c_str(), &info) != 0) return {};
    if (chiffrement::cle_du_chemin(chemin).etat == chiffrement::CleDossier::Etat::Verrouillee)
        throw Erreur(chiffrement::message_verrouille);
    const auto texte = chiffrement::lire_texte_protege(chemin);
    if (!texte) throw Erreur("Messages en attente illisibles.");
    nlohmann::json j;
    try {
        j = lire_json_strict(*texte);
    } catch (const Erreur& e) {
        throw illisible(e.texte(Langue::francais));
    }
    if (!j.is_array()) throw illisible("la file n'est pas une liste");
    std::vector<Message> messages;
    messages.reserve(j.size());
    for (std::size_t i = 0; i < j.size(); ++i) messages.push_back(message_depuis_json(j[i], i));
    return messages;
}

// Replaces the whole queue. The caller must hold the mutex of EtatSupport from the read to this
// write, or a message added in between would be lost.
void ecrire_messages_support(const fs::path& chemin, const std::vector<Message>& messages) {
    if (messages.empty()) {
        effacer_fichier_sur(chemin);  // a missing file is no failure
        return;
    }
    ojson liste = ojson::array();
    for (const Message& m : messages) liste.push_back(message_en_json(m));
    chiffrement::ecrire_selon_dossier(chemin, octets_de(compact(liste)));
}

// For display only: an error gives an empty list, so the result must not serve to rewrite the
// queue. It takes no lock, which lets envoyer_support call it while holding the mutex.
ojson liste_attente_support(const fs::path& chemin) {
    try {
        return resumes_en_json(lire_messages_support(chemin));
    } catch (const Erreur&) {
        return ojson::array();
    }
}

IssueSupport poster_message_support(const Message& message) {
    const IssueEnvoi issue =
        poster_service_web("/api/support", compact(message_en_json(message)), std::chrono::seconds(30), phrase_refus);
    switch (issue.nature) {
        case IssueEnvoi::Nature::remise:
            return {IssueSupport::Nature::envoye, {}};
        case IssueEnvoi::Nature::refusee:
            return {IssueSupport::Nature::refuse, issue.raison.empty() ? phrase_refus : issue.raison};
        case IssueEnvoi::Nature::pas_maintenant:
            break;
    }
    // An answer that refuses for now carries its reason like a refusal;
    // without an answer, the client's description says what failed.
    std::string raison = issue.statut >= 400 && !issue.raison.empty() ? issue.raison : issue.description;
    // With status 503 and a reason, the reason is kept; with status 0, after a time-out for
    // instance, the description is.
    return {IssueSupport::Nature::plus_tard, std::move(raison)};
}

// Sends in file order, which is the order of writing since new messages are appended. The caller
// must hold the queue's mutex.
std::uint64_t transmettre_messages_support(const fs::path& chemin, const std::function<bool()>& joignable) {
    std::vector<Message> file = lire_messages_support(chemin);
    bool en_attente = false;
    for (const Message& m : file) en_attente = en_attente || !m.refus;
    // An empty queue, or one holding only refused messages, returns before the probe is called.
    // The file is then left untouched.
    if (!en_attente || !joignable()) return 0;

    std::vector<Message> reste;
    std::uint64_t partis = 0;
    bool arrete = false;
    for (Message& m : file) {
        // Refused messages are kept but never sent again, and after a first "later" the rest is
        // kept without a try. With A, B already refused, C and D: if A goes and C is put off,
        // `reste` is B, C, D and `partis` is 1.
        if (arrete || m.refus) {
            reste.push_back(std::move(m));
            continue;
        }
        IssueSupport issue = poster_message_support(m);
        switch (issue.nature) {
            case IssueSupport::Nature::envoye:
                ++partis;
                break;
            case IssueSupport::Nature::refuse:
                // From now on the presence of `refus` keeps this message out of later sendings; it
                // stays listed with its reason until it is removed.
                m.refus = std::move(issue.raison);
                reste.push_back(std::move(m));
                break;
            case IssueSupport::Nature::plus_tard:
                std::cerr << "Message au support pas encore parti : " << issue.raison << '\n';
                arrete = true;
                reste.push_back(std::move(m));
                break;
        }
    }
    // Written once, after the loop, and even when nothing was delivered, since a new refusal has
    // to be recorded. When all messages have gone, this erases the file.
    ecrire_messages_support(chemin, reste);
    return partis;
}

ojson BilanSupport::en_json() const {
    ojson j;
    j["envoye"] = envoye;
    j["partis"] = partis;
    j["attente"] = attente;
    return j;
}

// The request is checked before the lock and the network, so a faulty one costs neither. The mutex
// is then held through the sending and the queue update, so that the background pass cannot work
// on the file at the same time.
BilanSupport envoyer_support(EtatSupport& etat, const Demande& demande, const Horloge& horloge) {
    Message message = valider_demande_support(demande, horloge);
    std::lock_guard garde(etat.mutex);
    if (internet_joignable()) {
        IssueSupport issue = poster_message_support(message);
        if (issue.nature == IssueSupport::Nature::envoye) {
            BilanSupport bilan;
            bilan.envoye = true;
            // The new message has already been delivered. An error in the old queue must not reach
            // the user as a failure, or the same request would be sent twice.
            try {
                // The queue follows the new message without a second probe.
                bilan.partis = transmettre_messages_support(etat.chemin, [] { return true; });
            } catch (const Erreur&) {
                bilan.partis = 0;
            }
            bilan.attente = liste_attente_support(etat.chemin);
            return bilan;
        }
        // A refused message is not queued: the user gets the reason at once.
        if (issue.nature == IssueSupport::Nature::refuse) throw Erreur("Message non transmis : " + issue.raison + ".");
        std::cerr << "Message au support gardé pour plus tard : " << issue.raison << '\n';
    }
    // Reached when the probe fails or the service cannot take the message now. An unreadable queue
    // throws here, before anything is overwritten.
    std::vector<Message> file = lire_messages_support(etat.chemin);
    // Refused messages still in the file count towards this limit too.
    if (file.size() >= messages_support_max)
        throw Erreur(std::to_string(messages_support_max) +
                     " messages attendent déjà la connexion : envoyez-les avant d'en écrire d'autres.");
    file.push_back(std::move(message));
    ecrire_messages_support(etat.chemin, file);
    BilanSupport bilan;
    bilan.attente = resumes_en_json(file);
    return bilan;
}

BilanSupport transmettre_support(EtatSupport& etat) {
    BilanSupport bilan;
    {
        std::lock_guard garde(etat.mutex);
        bilan.partis = transmettre_messages_support(etat.chemin, internet_joignable);
    }
    bilan.attente = liste_attente_support(etat.chemin);
    return bilan;
}

// An unknown id leaves the list as it was, and removing the last message erases the file.
ojson retirer_support(EtatSupport& etat, const std::string& id) {
    std::lock_guard garde(etat.mutex);
    std::vector<Message> file = lire_messages_support(etat.chemin);
    std::erase_if(file, [&](const Message& m) { return m.id == id; });
    ecrire_messages_support(etat.chemin, file);
    return resumes_en_json(file);
}

// An error ends this pass only: it is logged, and boucle_support tries again after its next wait.
void passe_support(PontInterface* pont, EtatSupport& etat) {
    std::uint64_t partis = 0;
    try {
        std::lock_guard garde(etat.mutex);
        partis = transmettre_messages_support(etat.chemin, internet_joignable);
    } catch (const Erreur& e) {
        std::cerr << "Messages au support en attente : " << e.what() << '\n';
        return;
    }
    // Sent once the mutex is released, so a listener that asks for the queue again does not wait
    // on this pass. `pont` may be null, in which case nobody is told.
    if (partis > 0 && pont) pont->emettre("support-maj", nullptr);
}

// The shared pointers are taken by value, which keeps the bridge and the state alive for as long
// as the loop runs.
void boucle_support(std::shared_ptr<PontInterface> pont, std::shared_ptr<EtatSupport> etat, DelaisSupport delais,
                    std::stop_token arret) {
    if (pause(delais, delais.premier, arret)) return;
    // A stop asked during a wait ends the loop without another pass; one asked during a pass takes
    // effect when that pass is over.
    do passe_support(pont.get(), *etat);
    while (!pause(delais, delais.entre_passes, arret));
}

}  // namespace tarvik::app
