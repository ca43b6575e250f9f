/*
 * Takes a posted call through the invoke key, the permission table and the guard, then to the
 * command registry or to a plugin. Program commands that need something still being opened may
 * instead join a queue, which a single task of the pool empties in order. The guard and the
 * holding rule are read without a lock, so they must be set before calls arrive. The built-in
 * event plugin and the random invoke key are also made here.
 */
#include "app/noyau/noyau.h"

#include <openssl/rand.h>

#include <cstdio>

#include "app/commandes/toutes.h"
#include "moteur/commun/secret.h"

namespace tarvik::app {

namespace {

// The event commands of the interface's bridge: it keeps its listeners
// itself, so subscribing only needs an id, and emitting goes to every page.
class PluginEvenements final : public Plugin {
public:
    explicit PluginEvenements(std::shared_ptr<PontInterface> pont) : pont_(std::move(pont)) {}

    bool traiter(std::string_view commande, Appel&& appel) override {
        try {
            const Arguments args(appel.corps, "plugin:event|" + std::string(commande));
            if (commande == "listen") {
                // Called only for its check that the argument is present; the name itself is not
                // kept.
                args.requis<std::string>("event");
                // The counter is atomic, so two subscriptions made at once get different ids,
                // starting from 1.
                appel.reponse.reussir(nlohmann::json(prochain_++));
            } else if (commande == "unlisten") {
                args.requis<std::string>("event");
                appel.reponse.reussir(nlohmann::json(nullptr));
            } else if (commande == "emit" || commande == "emit_to") {
                // A missing payload is sent as null. Without a bridge nothing is emitted and the
                // call still succeeds.
                if (pont_) pont_->emettre(args.requis<std::string>("event"), args.optionnel<nlohmann::json>("payload").value_or(nullptr));
                appel.reponse.reussir(nlohmann::json(nullptr));
            } else {
                // The call is left unanswered here, so that the caller can refuse it.
                return false;
            }
        } catch (const Erreur& e) {
            appel.reponse.echouer(e.texte(Langue::anglais));
        }
        return true;
    }

private:
    std::shared_ptr<PontInterface> pont_;
    std::atomic<std::uint64_t> prochain_{1};
};

}  // namespace

Noyau::Noyau(std::shared_ptr<PontInterface> pont, std::string cle_invocation, const AutoriteCommandes& autorite)
    : pont_(std::move(pont)),
      cle_invocation_(std::move(cle_invocation)),
      autorite_(autorite),
      execution_(std::make_unique<Execution>()) {
    enregistrer_toutes_les_commandes(registre_);
    ajouter_plugin("event", std::make_unique<PluginEvenements>(pont_));
}

Noyau::~Noyau() {
    // The background loops reach states and the registry being dropped: they end first.
    if (auto fils = etats_.chercher<FilsPermanents>()) fils->arreter();
    execution_.reset();
}

void Noyau::ajouter_plugin(std::string nom, std::unique_ptr<Plugin> plugin) {
    // A name already present keeps its first plugin and the new one is destroyed; "event" is taken
    // from construction on.
    plugins_.emplace(std::move(nom), std::move(plugin));
}

void Noyau::poster(AppelPoste&& poste) {
    Appel& appel = poste.appel;
    // The comparison takes the same time wherever the keys differ, so its duration does not tell
    // how much of a key was right.
    const bool bonne_cle = egal_temps_constant(
        std::span(reinterpret_cast<const std::uint8_t*>(poste.cle_invocation.data()), poste.cle_invocation.size()),
        std::span(reinterpret_cast<const std::uint8_t*>(cle_invocation_.data()), cle_invocation_.size()));
    if (!bonne_cle) {
        std::fprintf(stderr, "commande %s refusée : clé d'invocation inconnue\n", appel.nom.c_str());
        appel.reponse.abandonner();
        return;
    }
    const Origine origine = origine_de_page(poste.page);
    const std::string& cle = appel.nom;
    const bool plugin = cle.starts_with("plugin:");

    // Plugin calls are checked against the table from any page, program commands only when the
    // page is not local.
    if (plugin || !origine.locale) {
        if (!autorite_.verifier_acces_commande(cle, appel.fenetre, poste.vue, origine)) {
            appel.reponse.echouer("Command " + cle + " not allowed by ACL");
            return;
        }
    }
    if (!plugin) {
        // An unknown name skips the guard and ends as "not found" below.
        if (garde_ && registre_.connait(cle)) {
            if (auto refus = garde_(cle)) {
                appel.reponse.echouer(*refus);
                return;
            }
        }
        if (retenue_.attend && retenue_.attend(cle) && registre_.connait(cle)) {
            // std::function needs a copyable closure, so the call sits behind a shared pointer.
            // From here on `appel` has been moved from and must not be used.
            auto tenu = std::make_shared<Appel>(std::move(appel));
            std::function<void()> aiguiller = [this, tenu] {
                registre_.aiguiller_commande_app(std::move(*tenu), etats_, pont_, *execution_);
            };
            // The closure is moved into the queue only when this returns true; otherwise it is
            // intact and runs at once on the posting thread.
            if (retenir(aiguiller)) return;
            aiguiller();
            return;
        }
        // On false, `appel` and `cle`, which refers to its name, are still read: the registry must
        // then have left the call unmoved.
        if (!registre_.aiguiller_commande_app(std::move(appel), etats_, pont_, *execution_))
            appel.reponse.echouer("Command " + cle + " not found");
        return;
    }
    // Skips the 7 characters of "plugin:". For "plugin:event|emit|x" the plugin is "event" and the
    // command "emit"; without a bar the command is empty.
    const std::string_view reste = std::string_view(cle).substr(7);
    const std::size_t barre = reste.find('|');
    const std::string_view nom_plugin = reste.substr(0, barre);
    std::string_view commande = barre == std::string_view::npos ? std::string_view() : reste.substr(barre + 1);
    commande = commande.substr(0, commande.find('|'));
    auto it = plugins_.find(nom_plugin);
    if (it == plugins_.end()) {
        appel.reponse.echouer("plugin " + std::string(nom_plugin) + " not found");
        return;
    }
    // A copy, because the view points into the call's name and the call is about to be handed
    // over.
    const std::string nom_commande(commande);
    // A page sending an event to every page is a program command like the
    // others: refused while locked. Following events stays open.
    if (garde_ && nom_plugin == "event" && (nom_commande == "emit" || nom_commande == "emit_to")) {
        if (auto refus = garde_(cle)) {
            appel.reponse.echouer(*refus);
            return;
        }
    }
    if (!it->second->traiter(nom_commande, std::move(appel)))
        appel.reponse.echouer("Command " + nom_commande + " not found");
}

// Once calls are held, every later one that would be goes behind them,
// even after the opening ended, so that they keep their order.
bool Noyau::retenir(std::function<void()>& aiguiller) {
    std::lock_guard verrou(mutex_retenus_);
    // While the last held call runs, the queue is empty but `vidage_` is still true, so a newcomer
    // waits behind it.
    if (retenus_.empty() && !vidage_ && !(retenue_.en_cours && retenue_.en_cours())) return false;
    retenus_.push_back(std::move(aiguiller));
    if (!vidage_) {
        vidage_ = true;
        execution_->bloquant([this] { vider_retenus(); });
    }
    return true;
}

// One call at a time: a synchronous command runs here (its wait for the
// opening holds those behind it), an asynchronous one goes on to the pool.
void Noyau::vider_retenus() {
    for (;;) {
        std::function<void()> suivant;
        {
            std::lock_guard verrou(mutex_retenus_);
            if (retenus_.empty()) {
                // Cleared under the same lock as the empty test: a call queued just before is seen
                // by this loop, one queued just after starts a new task.
                vidage_ = false;
                return;
            }
            suivant = std::move(retenus_.front());
            retenus_.pop_front();
        }
        // Run with the mutex released, so other threads can go on queuing calls during a long
        // command.
        suivant();
    }
}

std::string nouvelle_cle_invocation() {
    Cle<16> brut;
    // RAND_bytes returns 1 on success; any other result throws, so no key is made from an unfilled
    // buffer.
    if (RAND_bytes(brut.data(), 16) != 1) throw Erreur("tirage de la clé d'invocation impossible");
    static const char hex[] = "0123456789abcdef";
    std::string cle;
    for (std::uint8_t o : brut.octets()) {
        // High half first: the byte 0xA7 becomes "a7", so 16 bytes give 32 digits.
        cle += hex[o >> 4];
        cle += hex[o & 15];
    }
    return cle;
}

}  // namespace tarvik::app
