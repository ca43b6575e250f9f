// Support requests to the maker's team: the checks made on a request, the
// queue of messages waiting on the device (support-attente.json, encrypted
// when the data folder is protected), the posting of one message and of the
// whole queue, and the background thread that sends the queue later.
// Failures are Erreur values holding the one French sentence the
// interface shows.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/interface/pont.h"
#include "moteur/commun/horloge.h"

namespace tarvik::app {

namespace fs = std::filesystem;

// The queue's path and the lock that serialises every read-then-rewrite of
// the queue and every send from it. The lock guards no data of its own.
struct EtatSupport {
    explicit EtatSupport(fs::path chemin) : chemin(std::move(chemin)) {}
    const fs::path chemin;  // support-attente.json, read only when needed
    std::mutex mutex;
};

// The request as the interface sends it.
struct Demande {
    std::string motif;  // "contact", "fonctionnalite", "bug" or "contenu"
    std::string objet;
    std::string message;
    std::optional<std::string> email;
    bool joindre_appareil = false;
    std::optional<std::string> langue;
};

// One message, waiting in the queue or posted.
struct Message {
    std::string id;  // 16 lower-case hexadecimal digits
    std::uint64_t ecrit_le = 0;  // seconds since 1970 UTC
    std::string motif;
    std::string objet;
    std::string message;
    std::optional<std::string> email;
    std::optional<std::string> version;
    std::optional<std::string> systeme;
    std::optional<std::string> langue;
    std::optional<std::string> refus;  // the service's reason once refused for good

    bool operator==(const Message&) const = default;
};

inline constexpr std::size_t messages_support_max = 50;

// True for the four kinds of request.
bool motif_support_valide(const std::string& motif);

// Every key in its order, nulls included.
nlohmann::ordered_json message_en_json(const Message& m);
// id, ecrit_le, motif, objet, refus: the summary the commands answer.
nlohmann::ordered_json resume_en_json(const Message& m);
nlohmann::ordered_json resumes_en_json(const std::vector<Message>& messages);

// Checks a request and builds its message (id drawn from the system's
// secure random source, written at the clock's time), or throws the
// sentence of the first check that fails.
Message valider_demande_support(const Demande& demande, const Horloge& horloge);

// The queue; a missing file is an empty queue. Throws when the protected
// folder is locked or the file cannot be read, decrypted or parsed.
std::vector<Message> lire_messages_support(const fs::path& chemin);
// Replaces the queue by `messages` in one rename; an empty list removes
// the file instead (overwritten first: it holds addresses and messages).
void ecrire_messages_support(const fs::path& chemin, const std::vector<Message>& messages);
// The queue as summaries; an unreadable queue lists as empty.
nlohmann::ordered_json liste_attente_support(const fs::path& chemin);

struct IssueSupport {
    enum class Nature { envoye, refuse, plus_tard };
    Nature nature = Nature::plus_tard;
    std::string raison;  // empty when sent
};

// Posts one message to "/api/support" of the maker's web service.
IssueSupport poster_message_support(const Message& message);

// One sending pass over the queue, oldest first, stopping at the first
// message that cannot go now. `joignable` is asked at most once, just before
// the first post, and not at all when no message waits. Answers the number
// of messages delivered; throws the sentence of a failed read or write.
std::uint64_t transmettre_messages_support(const fs::path& chemin, const std::function<bool()>& joignable);

struct BilanSupport {
    bool envoye = false;
    std::uint64_t partis = 0;
    nlohmann::ordered_json attente = nlohmann::ordered_json::array();
    nlohmann::ordered_json en_json() const;
};

// Posts a checked request at once when the service answers, followed by the
// queue; otherwise queues it. Throws the sentence of a failed check, of a
// refusal for good, of a full queue, or of a failed read or write.
BilanSupport envoyer_support(EtatSupport& etat, const Demande& demande, const Horloge& horloge);
// Sends the queue now, under the lock.
BilanSupport transmettre_support(EtatSupport& etat);
// Drops every message with this id and rewrites the queue; answers what is left.
nlohmann::ordered_json retirer_support(EtatSupport& etat, const std::string& id);

// The thread's waits; tests give their own pause, which may throw to stop
// the loop.
struct DelaisSupport {
    std::chrono::milliseconds premier = std::chrono::seconds(30);
    std::chrono::milliseconds entre_passes = std::chrono::seconds(300);
    std::function<void(std::chrono::milliseconds)> attendre;  // empty: sleep until the stop
};

// One pass of the thread: the queue sent under the lock, "support-maj" to
// the interface when something left, a failure written to stderr.
void passe_support(PontInterface* pont, EtatSupport& etat);

// The background thread: waits, then runs a pass every 300 s counted from
// the end of the previous one, until `arret` is asked (a wait ends at once then).
void boucle_support(std::shared_ptr<PontInterface> pont, std::shared_ptr<EtatSupport> etat,
                    DelaisSupport delais = {}, std::stop_token arret = {});

}  // namespace tarvik::app
