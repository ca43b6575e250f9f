// The transfer and offer server's loop, listener and callbacks.
#include "app/partage/serveur_terminaux.h"

#include <netinet/in.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "app/partage/offres_reseau.h"
#include "radio/reseau/cles_groupe.h"

namespace tarvik::app {

namespace rr = radio::reseau;

namespace {

// A clock before 1970 gives 0; cast to unsigned, a negative time would be huge and make each wait
// look over.
std::uint64_t maintenant_de(const Horloge& horloge) {
    return static_cast<std::uint64_t>(std::max<std::int64_t>(0, horloge.maintenant_ms()));
}

// Ports are left out, because a terminal connects from another port than the one it listens on.
// Addresses of different families do not match.
bool meme_ip(const rr::AdresseSocket& a, const rr::AdresseSocket& b) {
    if (a.famille() != b.famille()) return false;
    if (a.famille() == AF_INET)
        return std::memcmp(&reinterpret_cast<const sockaddr_in*>(a.sockaddr_())->sin_addr,
                           &reinterpret_cast<const sockaddr_in*>(b.sockaddr_())->sin_addr, 4) == 0;
    if (a.famille() == AF_INET6)
        return std::memcmp(&reinterpret_cast<const sockaddr_in6*>(a.sockaddr_())->sin6_addr,
                           &reinterpret_cast<const sockaddr_in6*>(b.sockaddr_())->sin6_addr, 16) == 0;
    return false;
}

// What the current key and station call for; each turn compares it with the running listener.
struct ConfigurationVoulue {
    Octets cle;
    std::uint32_t noeud = 0;
    rr::AdresseSocket adresse;
};

// One difference in node, key or address is enough to replace the listener. Given both ends,
// std::equal also compares the lengths, so keys of different sizes simply differ.
bool meme_configuration(const EcouteurTerminaux& e, const ConfigurationVoulue& v) {
    const auto cle = e.cle_groupe.octets();
    return e.noeud == v.noeud && std::equal(cle.begin(), cle.end(), v.cle.begin(), v.cle.end()) &&
           e.adresse.texte() == v.adresse.texte();
}

// Accepts null, so callers can pass on whatever they took out of the state.
void arreter(std::shared_ptr<EcouteurTerminaux> ecouteur) {
    if (ecouteur) arreter_serveur_terminaux(*ecouteur);
}

// The first waiting transfer whose time has come and whose terminal is in
// reach becomes the running download; false when there is none or one runs.
std::optional<TacheTelechargement> prendre_telechargement(const std::shared_ptr<EtatPartage>& etat,
                                                           const std::vector<TerminalEnPortee>& terminaux,
                                                           const ConfigurationVoulue& voulue, std::uint64_t maintenant) {
    // Choosing and marking happen under one lock, so two callers cannot take the same transfer or
    // start two downloads.
    std::lock_guard verrou(etat->verrou);
    if (etat->transfert_en_cours) return std::nullopt;
    for (radio::Transfert& t : etat->transferts) {
        if (t.etat != "en-attente" || t.prochain_essai_ms > maintenant) continue;
        // A transfer whose terminal is out of reach is passed over, not waited for, so it does not
        // hold up those after it.
        if (std::none_of(terminaux.begin(), terminaux.end(),
                         [&](const TerminalEnPortee& p) { return p.noeud == t.source; }))
            continue;
        t.etat = "en-cours";
        etat->transfert_en_cours = t.id;
        // Each download gets a fresh flag, so a stop raised for an earlier one does not end this
        // one.
        etat->arret_transfert = std::make_shared<std::atomic<bool>>(false);
        enregistrer_transferts_signale(*etat);
        // The task carries its own terminal list, key and flag, since it outlives the turn that
        // made it.
        return TacheTelechargement{t.id, terminaux, OctetsSecrets(voulue.cle), voulue.noeud, etat->arret_transfert, etat};
    }
    return std::nullopt;
}

void demarrer_telechargement(const std::shared_ptr<EtatPartage>& etat, const SourcesServeur& sources,
                             const std::vector<TerminalEnPortee>& terminaux, const ConfigurationVoulue& voulue,
                             std::uint64_t maintenant) {
    // Must come before the choice: a transfer marked as running with nothing to run it would keep
    // transfert_en_cours set.
    if (!sources.telecharger) return;
    auto tache = prendre_telechargement(etat, terminaux, voulue, maintenant);
    if (!tache) return;
    notifier_partage(*etat);
    // Copied first, as the task has been moved away by the time the handler below needs its id.
    const std::string id = tache->id;
    try {
        // The thread is detached, so nobody joins it: arreter_partage_reseau stops it through its
        // flag and watches transfert_en_cours for its end.
        std::thread([corps = sources.telecharger, tache = std::move(*tache)]() mutable { corps(std::move(tache)); })
            .detach();
    } catch (const std::system_error&) {
        // No thread to run it: it waits for the next turn.
        {
            std::lock_guard verrou(etat->verrou);
            // Undoes the marks of prendre_telechargement; left set, this one would block all later
            // downloads.
            etat->transfert_en_cours.reset();
            for (radio::Transfert& t : etat->transferts)
                if (t.id == id && t.etat == "en-cours") t.etat = "en-attente";
        }
        notifier_partage(*etat);
    }
}

}  // namespace

std::uint64_t GestionnairePartage::maintenant() const { return maintenant_de(horloge_); }

// The state is held weakly and locked for the length of each callback. Once it is gone, this one
// refuses, offres_pour answers nothing, chemin_offert throws and progression answers false.
bool GestionnairePartage::accepter_terminal(const rr::AdresseSocket& adresse, std::uint32_t noeud) {
    const auto etat = etat_.lock();
    return etat && terminal_connu(*etat, adresse, noeud);
}

std::vector<rr::Offre> GestionnairePartage::offres_pour(std::uint32_t noeud) {
    const auto etat = etat_.lock();
    if (!etat) return {};
    return catalogue_local(*etat, noeud, maintenant());
}

rr::FichierOffert GestionnairePartage::chemin_offert(std::uint32_t noeud, std::string_view offre, std::string_view chemin,
                                            std::uint64_t) {
    const auto etat = etat_.lock();
    if (!etat) throw Erreur("poste arrêté");
    return ouvrir_offre(*etat, noeud, offre, chemin, maintenant());
}

bool GestionnairePartage::progression(std::uint32_t noeud, std::string_view offre, std::string_view chemin,
                                      std::uint64_t position, std::uint64_t) {
    const auto etat = etat_.lock();
    return etat && noter_envoi(*etat, noeud, offre, chemin, position, horloge_);
}

// The addresses are those of the last turn, so a terminal is accepted only if that turn saw it in
// reach, under this node and at this IP.
bool terminal_connu(EtatPartage& etat, const rr::AdresseSocket& source, std::uint32_t noeud) {
    std::lock_guard verrou(etat.verrou);
    const auto it = etat.adresses_terminaux.find(noeud);
    return it != etat.adresses_terminaux.end() && meme_ip(it->second, source);
}

std::vector<TerminalEnPortee> terminaux_en_portee(const radio::EtatWifiLocal& wifi) {
    std::vector<TerminalEnPortee> liste;
    for (const radio::TerminalWifi& t : wifi.terminaux) {
        const auto adresse = rr::AdresseSocket::lire(t.adresse);
        // Only an address alone: one that carries a port of its own is not an IP address.
        if (!adresse || adresse->port() != 0 || t.port == 65535) continue;
        // Transfers use the port after the Wi-Fi one: a terminal announcing 5000 is reached at
        // 5001. This is why 65535 is skipped above, as adding one would wrap to 0.
        liste.push_back({t.indicatif, adresse->avec_port(static_cast<std::uint16_t>(t.port + 1)), t.noeud});
    }
    return liste;
}

std::shared_ptr<EcouteurTerminaux> demarrer_ecouteur_terminaux(std::weak_ptr<EtatPartage> etat,
                                                               std::span<const std::uint8_t> cle_groupe,
                                                               std::uint32_t noeud, const rr::AdresseSocket& adresse) {
    // A short key is refused before anything is opened. The turn records the message and tries
    // again later.
    if (cle_groupe.size() < rr::cle_groupe_min_transfert)
        throw Erreur("Clé du groupe trop courte pour le transfert de fichiers.");
    auto ecouteur = std::make_shared<EcouteurTerminaux>();
    ecouteur->cle_groupe = OctetsSecrets(cle_groupe);
    ecouteur->noeud = noeud;
    ecouteur->adresse = adresse;
    auto contexte = std::make_shared<rr::ContexteServeurTransfert>();
    contexte->cle_groupe = OctetsSecrets(cle_groupe);
    contexte->groupe = rr::identifiant_groupe_wifi(cle_groupe);
    contexte->noeud = noeud;
    // The state owns the listener, whose context owns this manager: a strong pointer back to the
    // state would close a circle and none of them would be freed.
    contexte->gestionnaire = std::make_shared<GestionnairePartage>(std::move(etat));
    ecouteur->contexte = contexte;
    ecouteur->ecoute = rr::ecouter_transferts(adresse, contexte);
    return ecouteur;
}

void arreter_serveur_terminaux(EcouteurTerminaux& ecouteur) {
    // Raised first, so the flag is already up when the listening ends.
    if (ecouteur.contexte) ecouteur.contexte->arret->store(true);
    rr::arreter_ecoute_tcp(ecouteur.ecoute);
}

// One turn publishes the terminals in reach, brings the listener in line, then polls the
// catalogues and may start one download. The key and station are read before the lock is taken.
// Without either of them nothing is wanted: a running listener is stopped and the turn ends before
// the polling, though the terminals are still published when only the key is missing.
void tour_serveur_terminaux(const std::shared_ptr<EtatPartage>& etat, const SourcesServeur& sources) {
    const std::uint64_t maintenant = maintenant_de(*sources.horloge);
    const std::optional<Octets> cle = sources.cle_groupe ? sources.cle_groupe() : std::nullopt;
    const std::optional<LectureStation> station = sources.station ? sources.station() : std::nullopt;

    std::vector<TerminalEnPortee> terminaux;
    std::optional<ConfigurationVoulue> voulue;
    if (station) {
        terminaux = terminaux_en_portee(station->wifi);
        const std::uint16_t port = station->wifi.port;
        // The same rule as for the other terminals: Wi-Fi port 5000 listens on 5001. With 0 or
        // 65535 there is no usable next port, so the default serves.
        const std::uint16_t port_ecoute =
            port != 0 && port != 65535 ? static_cast<std::uint16_t>(port + 1) : port_transferts_defaut;
        if (cle) voulue = ConfigurationVoulue{*cle, station->noeud, sources.liaison.avec_port(port_ecoute)};
    }

    // The listener follows the wanted configuration; a stopped one is
    // stopped once the lock is released, before a new one binds.
    std::shared_ptr<EcouteurTerminaux> a_arreter;
    bool a_demarrer = false;
    {
        std::lock_guard verrou(etat->verrou);
        // Both maps are rebuilt from nothing, so that terminal_connu stops accepting a terminal
        // that has gone.
        etat->terminaux.clear();
        etat->adresses_terminaux.clear();
        for (const TerminalEnPortee& t : terminaux) {
            etat->terminaux[t.noeud] = t.indicatif;
            etat->adresses_terminaux[t.noeud] = t.adresse;
        }
        etat->port_liaison = station ? std::optional<std::uint16_t>(station->wifi.port) : std::nullopt;
        if (etat->ecouteur && (!voulue || !meme_configuration(*etat->ecouteur, *voulue))) {
            a_arreter = std::move(etat->ecouteur);
            etat->ecouteur.reset();
            etat->en_service = false;
        }
        // After a failed start this waits for the retry time, even if the configuration has
        // changed since.
        a_demarrer = voulue && !etat->ecouteur && maintenant >= etat->prochain_demarrage_ms;
    }
    arreter(std::move(a_arreter));

    if (a_demarrer) {
        std::shared_ptr<EcouteurTerminaux> nouveau;
        std::optional<std::string> erreur;
        try {
            nouveau = demarrer_ecouteur_terminaux(etat, voulue->cle, voulue->noeud, voulue->adresse);
        } catch (const Erreur& e) {
            erreur = e.what();
        }
        bool change;
        {
            std::lock_guard verrou(etat->verrou);
            // Worked out before the fields are overwritten. A start that fails again with the same
            // message notifies nobody.
            change = etat->erreur != erreur || etat->en_service != (nouveau != nullptr);
            etat->erreur = erreur;
            if (erreur) etat->prochain_demarrage_ms = maintenant + attente_redemarrage_ms;
            // arreter_partage_reseau raises this flag under the same lock. Either it finds the new
            // listener in the state and stops it, or the flag is seen here and the listener is
            // stopped below.
            if (nouveau && !etat->arret_serveur.load()) {
                etat->ecouteur = nouveau;
                etat->en_service = true;
                // Emptied so that the call below does not stop the listener just kept.
                nouveau.reset();
            }
        }
        arreter(std::move(nouveau));  // the program stopped meanwhile
        if (change) notifier_partage(*etat);
    }

    // Polling and downloading need only a key and a station; they go on even when the listener
    // could not start.
    if (!voulue) return;
    interroger_catalogues(*etat, terminaux, voulue->cle, voulue->noeud, maintenant);
    demarrer_telechargement(etat, sources, terminaux, *voulue, maintenant);
}

// Raising the flag and taking the listener out happen under one lock, so a turn under way cannot
// put a new listener in the state afterwards. The stopping and the waiting are done without it.
void arreter_partage_reseau(EtatPartage& etat) {
    std::shared_ptr<EcouteurTerminaux> ecouteur;
    std::shared_ptr<std::atomic<bool>> arret_telechargement;
    {
        std::lock_guard verrou(etat.verrou);
        etat.arret_serveur.store(true);
        ecouteur = std::move(etat.ecouteur);
        etat.ecouteur.reset();
        etat.en_service = false;
        // Taken only while a download runs; otherwise there is nothing to wait for.
        if (etat.transfert_en_cours) arret_telechargement = etat.arret_transfert;
    }
    arreter(std::move(ecouteur));
    // A download under way ends before the program does, whose exit tears
    // down what its thread uses; it leaves its transfer as saved, and the
    // next start puts it back in waiting. A peer that stopped answering
    // mid-read is not waited for beyond a few seconds.
    if (!arret_telechargement) return;
    arret_telechargement->store(true);
    const auto limite = std::chrono::steady_clock::now() + attente_fin_telechargement;
    while (std::chrono::steady_clock::now() < limite) {
        {
            // Held just for the look and released before the sleep, because the end of the
            // download has to be recorded in the same state.
            std::lock_guard verrou(etat.verrou);
            if (!etat.transfert_en_cours) return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Runs turns until the state's flag or the token asks for a stop. A turn under way is finished
// first, so a stop may wait for its polls.
void servir_terminaux_wifi(const std::shared_ptr<EtatPartage>& etat, const SourcesServeur& sources,
                           std::stop_token arret) {
    const auto arrete = [&] { return etat->arret_serveur.load() || arret.stop_requested(); };
    while (!arrete()) {
        tour_serveur_terminaux(etat, sources);
        // The pause in short steps, so that a stop is seen at once.
        const auto fin = std::chrono::steady_clock::now() + sources.pause;
        // A pause shorter than 20 ms is slept at its own length, so the step does not overrun it
        // by much.
        while (!arrete() && std::chrono::steady_clock::now() < fin)
            std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(sources.pause, std::chrono::milliseconds(20)));
    }
    // Called after the loop, so none of its turns can start a listener or a download once the
    // shutdown has begun.
    arreter_partage_reseau(*etat);
}

// Takes its arguments by value, so that a thread running it keeps the state and the sources alive
// by itself.
void lancer_serveur_terminaux(std::shared_ptr<EtatPartage> etat, SourcesServeur sources, std::stop_token arret) {
    servir_terminaux_wifi(etat, sources, arret);
}

}  // namespace tarvik::app
