// Language-model servers: each model the assistant needs is served by a
// llama-server child listening on the loopback. This starts one, waits for
// its health check, owns it through a ServeurLlama, and stops it again; the
// pid file beside its log lets the next start end children a crash left.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tarvik::assistant {

namespace fs = std::filesystem;

enum class ModeServeur : std::uint8_t { Vecteurs = 0, Reclassement = 1, Discussion = 2 };

struct OptionsServeur {
    std::optional<std::uint32_t> fils_calcul;
    std::uint32_t contexte_discussion = 8192;
    std::uint32_t contexte_vecteurs = 8192;
    bool sans_lm = false;
};

// How every request to a child is sent: a dead server is noticed within the
// connect time-out; a generation may pause up to the read time-out between bytes.
struct AgentLlama {
    std::chrono::seconds connexion{5};
    std::chrono::seconds lecture{600};
    // The whole request, when bounded (a streamed answer is).
    std::optional<std::chrono::milliseconds> duree_max;
};

// One running child. A single owner: dropping it kills the child, reaps it
// and removes its pid file, as arreter_serveur_llama does.
class ServeurLlama {
public:
    ServeurLlama(std::string url, std::string cle, fs::path journal, pid_t pid, std::uint32_t contexte = 0);
    ServeurLlama(ServeurLlama&& autre) noexcept;
    ServeurLlama& operator=(ServeurLlama&& autre) noexcept;
    ServeurLlama(const ServeurLlama&) = delete;
    ServeurLlama& operator=(const ServeurLlama&) = delete;
    ~ServeurLlama();

    const std::string& url() const { return url_; }
    const std::string& cle() const { return cle_; }
    const fs::path& journal() const { return journal_; }
    const AgentLlama& agent() const { return agent_; }
    pid_t pid() const { return pid_; }
    // The wait status once the child has been reaped.
    const std::optional<int>& statut() const { return statut_; }
    // The context in tokens it was started with ("-c"); 0 when unknown.
    std::uint32_t contexte() const { return contexte_; }

private:
    friend bool serveur_en_vie(ServeurLlama& serveur);
    friend void arreter_serveur_llama(ServeurLlama& serveur);

    std::string url_;
    std::string cle_;
    fs::path journal_;
    AgentLlama agent_;
    pid_t pid_ = 0;  // 0: moved from, or already stopped
    std::optional<int> statut_;
    std::uint32_t contexte_ = 0;
};

// The program's command line after its name, in the order llama-server is given it.
std::vector<std::string> arguments_llama_server(const fs::path& modele, std::uint16_t port, ModeServeur mode,
                                                const OptionsServeur& options);

// PELMUN_LLAMA_SERVER when set and valid text, otherwise "llama-server" on PATH.
std::string programme_llama_server();

// Whether that program can be started: a path that is executable, or a
// name found along PATH.
bool llama_server_disponible();

// The bounds of the start; tests shorten them.
struct DelaisLancement {
    std::chrono::milliseconds attente_max{300'000};
    std::chrono::milliseconds pas{500};
    std::chrono::milliseconds delai_sante{2'000};  // one health poll, whole
};

// Starts the child and blocks until its /health answers 200 (worker threads
// only). Refuses a port already bound on 127.0.0.1, and a 200 that came from
// a listener that is not the child's.
ServeurLlama lancer_llama_server(const fs::path& modele, std::uint16_t port, ModeServeur mode,
                                 const OptionsServeur& options, const fs::path& journal);
ServeurLlama lancer_llama_server(const fs::path& modele, std::uint16_t port, ModeServeur mode,
                                 const OptionsServeur& options, const fs::path& journal,
                                 const DelaisLancement& delais);

// True while the child runs; never blocks. Records the status once it has ended.
bool serveur_en_vie(ServeurLlama& serveur);

// Kills and reaps the child and removes its pid file. Never fails.
void arreter_serveur_llama(ServeurLlama& serveur);

// Every socket listening on the port for the loopback belongs to that
// process (and there is one): no other program would get the requests.
bool ecoute_tenue_par(pid_t pid, std::uint16_t port);

// An exit status as a message shows it: "exit status: 3", "signal: 9".
std::string texte_statut(int statut);

}  // namespace tarvik::assistant
