/*
 * Keeps the household's rows in step between devices: `boucle_synchro_foyer` retries `installer`
 * until the listener and the announcement port are open, then runs `tour` until the stop flag is
 * set. A turn refreshes the fingerprint of the local log, reads the announcements received, sends
 * its own when due, and may open a session with a device whose fingerprint differs. Sessions
 * opened here and sessions accepted by the listener go through the same `GestionnaireSynchro`,
 * wrapped per session in an `EchangeSynchro` that knows the peer. Database work runs under
 * `foyer.verrou`, the record of sent rows under `mutex_`, and the two are taken one after the
 * other, not nested.
 */
#include "app/appareils_lies/synchro_foyer.h"

#include "radio/reseau/activite_reseau.h"

#include <algorithm>

#include "moteur/chiffrement/dossiers_proteges.h"
#include "moteur/chiffrement/primitives.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/texte.h"
#include "moteur/journal/journal.h"
#include "moteur/synchro_foyer/remplacees.h"
#include "moteur/synchro_foyer/sommaire.h"

namespace tarvik::app {

namespace rs = radio::reseau;
using Horloge = std::chrono::steady_clock;

namespace {

constexpr const char* arretee = "synchronisation arrêtée";

// One chosen uid: the session's list, shared by its entries, and its place there.
struct EntreeChoisie {
    // Shared ownership keeps the uids alive for as long as an entry of the session exists, without
    // copying a string into every entry.
    std::shared_ptr<const std::vector<std::string>> liste;
    std::size_t indice = 0;
};

// Identifies one version of a row, not the row itself: the same uid with another `lamport` or
// `appareil` gives another key. The stamp's raw bytes are hashed in the machine's own order, so
// the result is fit for comparisons inside this process, not for storage or for sending.
std::size_t cle_envoi(std::string_view uid, const synchro_foyer::Tampon& t) {
    std::string cle(uid);
    cle.append(reinterpret_cast<const char*>(&t.lamport), sizeof t.lamport);
    cle.append(reinterpret_cast<const char*>(&t.appareil), sizeof t.appareil);
    return std::hash<std::string>{}(cle);
}

// One session's handlers: the shared ones, told which device is at the other end.
class EchangeSynchro : public rs::GestionnaireFoyer {
public:
    EchangeSynchro(std::shared_ptr<GestionnaireSynchro> commun, std::uint64_t pair)
        : commun_(std::move(commun)), pair_(pair) {}
    // Ended, completed or not: no longer shown as in progress.
    ~EchangeSynchro() override { commun_->noter_reception(pair_, std::nullopt); }
    radio::Octets sommaire_propre() override { return commun_->sommaire_propre(); }
    std::vector<rs::EntreeFoyer> entrees_pour(std::span<const std::uint8_t> sommaire_pair) override {
        return commun_->entrees_pour(pair_, sommaire_pair);
    }
    rs::LotFoyer encoder_lot(std::span<const rs::EntreeFoyer> restantes) override {
        return commun_->encoder_lot(pair_, restantes);
    }
    // `recues_` goes by reference, so the count of rows handled carries on from one batch to the
    // next and the progress shown covers the whole session.
    std::uint64_t appliquer_lot(std::span<const std::uint8_t> lot) override {
        return commun_->appliquer_lot(pair_, lot, recues_);
    }
    bool parle_plages() const override { return commun_->parle_plages(); }
    radio::Octets ouvrir_plages() override {
        // Starts a new comparison over the current index; the later messages of the session are
        // answered by this same object, whose state they build on.
        rapprochement_.emplace(commun_->index_journal());
        return rapprochement_->ouvrir();
    }
    std::optional<rs::ReponsePlages> repondre_plages(std::span<const std::uint8_t> message) override {
        // The side that did not open the ranges gets here first with the peer's message, so its
        // comparison is created on that first message and kept for the following ones.
        if (!rapprochement_) rapprochement_.emplace(commun_->index_journal());
        auto reponse = rapprochement_->repondre(message);
        if (!reponse) return std::nullopt;
        // Read before the reply is moved into the result, since the moved-from bytes could no
        // longer be examined.
        const bool derniere = synchro_foyer::plages_closes(*reponse);
        return rs::ReponsePlages{std::move(*reponse), derniere};
    }
    std::vector<rs::EntreeFoyer> entrees_apres_plages() override {
        // The rows to send come out of the range comparison, so a peer that asks for them before
        // any range message has been exchanged ends the session with an error.
        if (!rapprochement_) throw Erreur("plages attendues, reçu Sommaire");
        return commun_->entrees_choisies(pair_, rapprochement_->lignes_a_envoyer());
    }

private:
    std::shared_ptr<GestionnaireSynchro> commun_;
    std::optional<synchro_foyer::Rapprochement> rapprochement_;
    std::uint64_t pair_;
    std::uint64_t recues_ = 0;  // rows of this session's batches handled so far
};

}  // namespace

// ---- Handlers ----

GestionnaireSynchro::GestionnaireSynchro(EtatLiaison& etat, std::shared_ptr<std::atomic<bool>> arret)
    : etat_(etat), arret_(std::move(arret)) {}

// `shared_from_this` needs this object to be owned by a `shared_ptr` already, as the service does
// with `make_shared`. The exchange then keeps the handlers alive until its session ends.
std::shared_ptr<rs::GestionnaireFoyer> GestionnaireSynchro::pour(std::uint64_t pair) {
    return std::make_shared<EchangeSynchro>(shared_from_this(), pair);
}

// To be called once a session has completed. What it sent becomes the reference for the next one,
// and the result is how many row versions had already gone out in the session before. If row A at
// stamp 5 is sent in two completed sessions running, the first call returns 0 and the second 1;
// had A moved to stamp 6 in between, the second would return 0 as well.
std::uint64_t GestionnaireSynchro::terminer(std::uint64_t pair) {
    noter_fin_pour_remplacees(pair);
    const std::lock_guard verrou(mutex_);
    Envois& e = envois_[pair];
    e.precedents = std::exchange(e.courants, {});
    return std::exchange(e.repris, 0);
}

// Called at the start of the handlers' steps, so a stop request interrupts a running session by an
// exception at its next step.
void GestionnaireSynchro::verifier() {
    if (arret_->load()) throw Erreur(arretee);
}

radio::Octets GestionnaireSynchro::sommaire_propre() {
    verifier();
    auto& foyer = *etat_.services.foyer;
    const std::lock_guard verrou(foyer.verrou);
    foyer::exiger_base_ecrivable(foyer);
    return synchro_foyer::sommaire_synchro(foyer.connexion);
}

// The uids are chosen under the database lock, which is released before `entrees_choisies` takes
// `mutex_`.
std::vector<rs::EntreeFoyer> GestionnaireSynchro::entrees_pour(std::uint64_t pair,
                                                               std::span<const std::uint8_t> sommaire_pair) {
    verifier();
    auto& foyer = *etat_.services.foyer;
    std::vector<std::string> uids;
    {
        const std::lock_guard verrou(foyer.verrou);
        foyer::exiger_base_ecrivable(foyer);
        uids = synchro_foyer::lignes_a_envoyer(foyer.connexion, sommaire_pair);
    }
    return entrees_choisies(pair, std::move(uids));
}

std::shared_ptr<const synchro_foyer::IndexJournal> GestionnaireSynchro::index_journal() {
    verifier();
    auto& foyer = *etat_.services.foyer;
    const std::lock_guard verrou(foyer.verrou);
    foyer::exiger_base_ecrivable(foyer);
    return synchro_foyer::IndexJournal::actuel(foyer.connexion);
}

bool GestionnaireSynchro::parle_plages() const { return etat_.services.reseau.synchro_par_plages; }

std::vector<rs::EntreeFoyer> GestionnaireSynchro::entrees_choisies(std::uint64_t pair, std::vector<std::string> uids) {
    verifier();
    const auto liste = std::make_shared<const std::vector<std::string>>(std::move(uids));
    {
        // What a session that did not complete sent is forgotten.
        const std::lock_guard verrou(mutex_);
        // `precedents` is left alone here: it holds the last completed session, and an interrupted
        // one must not replace it. Without the clearing, rows sent by the interrupted session
        // would be counted as delivered at the next `terminer`.
        Envois& e = envois_[pair];
        e.courants.clear();
        e.repris = 0;
    }
    std::vector<rs::EntreeFoyer> entrees;
    entrees.reserve(liste->size());
    // The entries keep the order of the list, one index apart; `encoder_lot` depends on this to
    // find its rows again from the first entry alone.
    for (std::size_t i = 0; i < liste->size(); ++i) entrees.emplace_back(EntreeChoisie{liste, i});
    return entrees;
}

// `restantes` must be an unbroken run of the entries made by `entrees_choisies`. Only the first is
// unpacked; the others are deduced from its index and the length. With 10 entries of which 4 are
// done, the first has index 4 and the length is 6, so the uids taken are 4 to 9. An entry holding
// another type makes `any_cast` throw.
rs::LotFoyer GestionnaireSynchro::encoder_lot(std::uint64_t pair, std::span<const rs::EntreeFoyer> restantes) {
    verifier();
    if (restantes.empty()) return {};
    const auto& premiere = std::any_cast<const EntreeChoisie&>(restantes.front());
    const std::span<const std::string> uids =
        std::span<const std::string>(*premiere.liste).subspan(premiere.indice, restantes.size());
    auto& foyer = *etat_.services.foyer;
    synchro_foyer::LotSynchro lot;
    {
        const std::lock_guard verrou(foyer.verrou);
        // Lives for one batch under one hold of the lock, so nothing cached about the columns
        // outlasts a moment when another thread may use the database.
        synchro_foyer::CacheColonnes cache;
        lot = synchro_foyer::encoder_lot_synchro(foyer.connexion, uids, cache);
    }
    const std::lock_guard verrou(mutex_);
    // Added to the list, not put in its place: it is common to the sessions of all peers and grows
    // until `prendre_trop_longues` empties it.
    trop_longues_.insert(trop_longues_.end(), lot.trop_longues.begin(), lot.trop_longues.end());
    Envois& e = envois_[pair];
    for (const auto& [position, tampon] : lot.envoyees) {
        // `position` counts from the start of this batch's `uids`, not from the start of the
        // session's full list.
        const std::size_t cle = cle_envoi(uids[position], tampon);
        e.courants.insert(cle);
        // The same version went out in the last completed session and is going out again;
        // `terminer` hands this count to `noter_non_prises`.
        if (e.precedents.count(cle)) ++e.repris;
    }
    return {std::move(lot.octets), lot.nombre};
}

// Local edits from here on are the ones the peer has not seen; the versions
// it replaced get its name.
void GestionnaireSynchro::noter_fin_pour_remplacees(std::uint64_t pair) {
    // Stays empty when the peer has no record in the group, and is passed on as such. The group is
    // read before the database lock is taken.
    std::string nom;
    if (const auto groupe = groupe_courant(etat_))
        for (const auto& a : groupe->appareils)
            if (a.appareil == pair) nom = a.nom;
    try {
        auto& foyer = *etat_.services.foyer;
        const std::lock_guard verrou(foyer.verrou);
        if (foyer.provisoire) return;
        synchro_foyer::noter_session_terminee(foyer.connexion, static_cast<std::int64_t>(pair));
        synchro_foyer::nommer_pair_remplacant(foyer.connexion, static_cast<std::int64_t>(pair), nom);
    } catch (const std::exception&) {
        // Kept from the session before: at worst an edit the peer saw is shown as replaced.
    }
}

// Returns the number of rows applied, while `recues` follows the number handled, which also drives
// the progress display. The check for a writable database has its own short lock, released before
// `recevoir_lot_synchro`, which receives the whole `foyer` and not just its connection.
std::uint64_t GestionnaireSynchro::appliquer_lot(std::uint64_t pair, std::span<const std::uint8_t> lot,
                                                std::uint64_t& recues) {
    verifier();
    auto& foyer = *etat_.services.foyer;
    {
        const std::lock_guard verrou(foyer.verrou);
        foyer::exiger_base_ecrivable(foyer);
    }
    // The callback counts from the start of this batch, so the earlier total is fixed first and
    // added each time. With 200 rows already handled, reports of 50 and then 100 give 250 and 300;
    // adding to `recues` directly would count the first 50 twice.
    const std::uint64_t avant = recues;
    const auto bilan = synchro_foyer::recevoir_lot_synchro(foyer, *arret_, lot, static_cast<std::int64_t>(pair), [&](std::size_t traitees, std::size_t) {
        recues = avant + traitees;
        noter_reception(pair, recues);
    });
    // A negative count is brought to 0 before the conversion, as -1 would otherwise become the
    // largest 64-bit value.
    return static_cast<std::uint64_t>(std::max<std::int64_t>(bilan.appliquees, 0));
}

// A number sets the progress for this peer and `nullopt` removes it. When there was nothing to
// remove, as after a session that received no row, no event is sent. The event goes out after
// `verrou_vus` is released, so a listener that reads this state does not wait on a lock held by
// its own caller.
void GestionnaireSynchro::noter_reception(std::uint64_t pair, std::optional<std::uint64_t> recues) {
    {
        const std::lock_guard verrou(etat_.verrou_vus);
        if (recues)
            etat_.recues_en_cours[pair] = *recues;
        else if (etat_.recues_en_cours.erase(pair) == 0)
            return;
    }
    if (etat_.services.emettre) etat_.services.emettre("liaison-maj");
}

std::vector<std::string> GestionnaireSynchro::prendre_trop_longues() {
    const std::lock_guard verrou(mutex_);
    return std::exchange(trop_longues_, {});
}

// ---- The service ----

ServiceSynchroFoyer::ServiceSynchroFoyer(EtatLiaison& etat, std::span<const std::uint8_t> cle,
                                         std::shared_ptr<std::atomic<bool>> arret,
                                         std::shared_ptr<rs::SessionsEnCours> sessions)
    : etat_(etat),
      cle_recue_(cle),
      arret_(std::move(arret)),
      sessions_(std::move(sessions)),
      gestionnaire_(std::make_shared<GestionnaireSynchro>(etat, arret_)),
      adresses_(std::make_shared<rs::AdressesAppareils>([horloge = etat.services.horloge] { return horloge.monotone(); })) {}

// `fermer` may already have run at the end of the loop or after a failed `installer`; the
// `activite_` flag keeps the activity count from being lowered twice.
ServiceSynchroFoyer::~ServiceSynchroFoyer() { fermer(); }

// Returns false with the error noted, and may then be called again. The device number is read
// first, under the database lock; the key, the listener and the UDP port follow without it. If
// that second part fails, whatever was opened is closed, so the next attempt finds the ports free
// of this one.
bool ServiceSynchroFoyer::installer() {
    const auto& config = etat_.services.reseau;
    try {
        if (arret_->load()) throw Erreur(arretee);
        auto& foyer = *etat_.services.foyer;
        const std::lock_guard verrou(foyer.verrou);
        // The stand-in has a device number of its own and loses what it is given.
        foyer::exiger_base_ecrivable(foyer);
        appareil_ = static_cast<std::uint64_t>(journal::appareil_local(foyer.connexion));
    } catch (const std::exception& e) {
        noter_erreur_synchro(etat_, e.what());
        return false;
    }
    try {
        // `cle_recue_` is a view of the caller's bytes, which must last as long as this service.
        // Its length is checked before the fixed 32-byte span is built, because that span does no
        // check of its own and would read past a shorter key.
        if (cle_recue_.size() != Cle32::taille)
            throw Erreur("Clé du foyer de " + std::to_string(cle_recue_.size()) + " octets au lieu de " +
                         std::to_string(Cle32::taille) + ".");
        cle_ = Cle32(std::span<const std::uint8_t, 32>(cle_recue_.data(), 32));
        groupe_ = rs::identifiant_groupe_foyer(cle_);
        auto contexte = std::make_shared<rs::ContexteServeurFoyer>();
        contexte->cle_foyer = cle_;
        contexte->groupe = groupe_;
        contexte->appareil = appareil_;
        // The callbacks hold the shared handlers and the stop flag rather than `this`, so they do
        // not depend on the service still existing. `etat` is a plain pointer and must outlive the
        // listener's sessions.
        auto gestionnaire = gestionnaire_;
        contexte->gestionnaire_de = [gestionnaire](std::uint64_t pair) { return gestionnaire->pour(pair); };
        contexte->en_cours = sessions_;
        contexte->adresses = adresses_;
        EtatLiaison* etat = &etat_;
        auto arret = arret_;
        contexte->fin = [etat, gestionnaire, arret](std::uint64_t pair, const rs::BilanFoyer& bilan) {
            if (arret->load()) return;
            noter_synchro(*etat, pair);
            noter_non_prises(*etat, pair, gestionnaire->terminer(pair));
            // Makes the next turn recompute the fingerprint, announce at once and forget which
            // fingerprints the last sessions began from, since this session may have changed the
            // log.
            etat->synchro_demandee.store(true);
            signaler_maj_foyer(*etat, bilan.appliquees);
            rapporter_lignes_synchro(*etat, gestionnaire->prendre_trop_longues());
        };
        try {
            serveur_ = rs::ecouter_sessions_foyer(rs::adresse_service(config, config.port_sessions_foyer), contexte);
        } catch (const Erreur& e) {
            throw e.avec_contexte("Port TCP " + std::to_string(config.port_sessions_foyer) +
                                  " déjà pris : une autre copie de Tarvik tourne-t-elle ?");
        }
        // Opened after the listener, whose actual port goes into every announcement.
        udp_ = rs::ouvrir_port_udp(rs::adresse_service(config, config.port_annonces_foyer));
        cle_annonce_ = rs::cle_annonce_foyer(cle_);
    } catch (const std::exception& e) {
        fermer();
        noter_erreur_synchro(etat_, e.what());
        return false;
    }
    effacer_erreur_synchro(etat_);
    // Counted once per opened service, to be matched by the single decrease in `fermer`.
    if (!activite_) rs::activite_commencee();
    activite_ = true;
    return true;
}

void ServiceSynchroFoyer::fermer() {
    rs::arreter_ecoute_tcp(serveur_);
    udp_.fermer();
    if (activite_) rs::activite_terminee();
    activite_ = false;
}

rs::AdresseSocket ServiceSynchroFoyer::adresse_annonces() const { return rs::adresse_liee(udp_.fd()); }
rs::AdresseSocket ServiceSynchroFoyer::adresse_sessions() const { return serveur_.adresse(); }

// The moment before which `traiter` opens no session with this device; it may already be past.
// Empty when no session with it has been attempted from here.
std::optional<Horloge::time_point> ServiceSynchroFoyer::attente(std::uint64_t appareil) const {
    const auto i = attentes_.find(appareil);
    if (i == attentes_.end()) return std::nullopt;
    return i->second;
}

// Keeps the announcements that come from a local address, open with this household's key and
// group, and were not sent by this device, whose own broadcasts can come back to it. A read error
// is noted and gives an empty list, so the turn goes on to announce.
std::vector<Candidat> ServiceSynchroFoyer::recevoir() {
    std::vector<Candidat> candidats;
    std::vector<rs::Datagramme> recus;
    try {
        recus = rs::recevoir_datagramme(udp_.fd());
    } catch (const Erreur& e) {
        noter_erreur_synchro(etat_, e.what());
        return candidats;
    }
    for (const auto& d : recus) {
        if (!rs::adresse_locale(d.source)) continue;
        const auto presence = rs::ouvrir_annonce_foyer(cle_annonce_, groupe_, d.octets);
        if (!presence || presence->appareil == appareil_) continue;
        // The sender's IP address is joined to the port written inside the announcement: the
        // datagram's own source port belongs to the announcement socket, while sessions are
        // accepted on the TCP port.
        adresses_->entendue(presence->appareil, d.source.avec_port(presence->port));
        candidats.push_back(
            {d.source.avec_port(presence->port), presence->appareil, presence->nom, presence->marqueur, presence->formes});
    }
    return candidats;
}

// Sends when the delay has passed or when `annonce_` or `annonce_le_` has been reset to ask for it
// sooner. If the announcement can't be sealed, the candidates are dropped too and no session is
// opened this turn.
void ServiceSynchroFoyer::annoncer(std::vector<Candidat>& candidats) {
    const auto& horloge = etat_.services.horloge;
    const auto maintenant = horloge.monotone();
    if (annonce_ && annonce_le_ && maintenant - *annonce_le_ < delai_annonce) return;
    // Set before the attempt, so a failure also waits out the delay and does not come back on
    // every turn.
    annonce_le_ = maintenant;
    annonce_ = true;
    radio::Octets datagramme;
    try {
        rs::NonceAnnonce nonce{};
        chiffrement::octets_aleatoires(nonce);
        // A fingerprint not yet computed is announced as 0. The last field tells peers whether
        // this device accepts the range comparison; the one that opens the session chooses the
        // form from it.
        const rs::PresenceAppareil p{appareil_, nom_appareil_local(etat_), empreinte_.value_or(0),
                                     serveur_.adresse().port(),
                                     etat_.services.reseau.synchro_par_plages ? rs::forme_plages : 0};
        datagramme = rs::sceller_annonce_foyer(cle_annonce_, groupe_, nonce, p);
    } catch (const Erreur& e) {
        candidats.clear();
        noter_erreur_synchro(etat_, e.what());
        return;
    }
    const auto& config = etat_.services.reseau;
    for (const auto& vers : rs::destinations_service(config, config.port_annonces_foyer)) {
        // Caught per destination, so one unreachable network does not keep the announcement from
        // the others.
        try {
            rs::envoyer_datagramme(udp_.fd(), vers, datagramme);
        } catch (const Erreur&) {
            // Silent: the next announcement goes out in 5 s.
        }
    }
}

// Records the device as seen, updates its entry in the group, then opens a session if one is due.
// The first part is done even when this device is not the one that must call.
void ServiceSynchroFoyer::traiter(const Candidat& c) {
    const auto& horloge = etat_.services.horloge;
    // Empty for an announcement sent again from elsewhere while the device
    // is heard at its own address: it changes nothing.
    const std::vector<rs::AdresseSocket> essais = adresses_->a_essayer(c.appareil, c.adresse);
    if (essais.empty()) return;
    {
        const std::lock_guard verrou(etat_.verrou_vus);
        etat_.vus[c.appareil] = horloge.monotone();
    }
    if (auto groupe = groupe_courant(etat_)) {
        const auto connu = std::find_if(groupe->appareils.begin(), groupe->appareils.end(),
                                        [&](const appareils_lies::AppareilConnu& a) { return a.appareil == c.appareil; });
        bool change = false;
        if (connu == groupe->appareils.end()) {
            std::optional<std::uint64_t> synchro;
            {
                const std::lock_guard verrou(etat_.verrou_vus);
                // A session may have completed with a device before it had a record. Its time was
                // kept aside, and moves into the record created here.
                if (const auto s = etat_.synchro_sans_fiche.find(c.appareil); s != etat_.synchro_sans_fiche.end()) {
                    synchro = s->second;
                    etat_.synchro_sans_fiche.erase(s);
                }
            }
            // May move the vector's storage, after which `connu` no longer points to anything
            // usable.
            groupe->appareils.push_back({c.appareil, c.nom, horloge.ms(), synchro});
            change = true;
        } else if (connu->nom != c.nom) {
            connu->nom = c.nom;
            connu->vu = horloge.ms();
            change = true;
        }
        if (change) {
            try {
                enregistrer_groupe(etat_, std::move(groupe));
            } catch (const Erreur&) {
                // Seen again at the next announcement.
            }
        }
    }

    const auto maintenant = horloge.monotone();
    const std::pair depart{empreinte_.value_or(0), c.empreinte};
    // Equal fingerprints mean there is nothing to exchange. Otherwise the device with the smaller
    // number calls and the other waits: between 3 and 8, device 3 opens the session and 8 returns
    // here, which keeps the two from calling each other at once.
    if (c.empreinte == depart.first || appareil_ >= c.appareil) return;
    if (const auto a = attentes_.find(c.appareil); a != attentes_.end() && a->second > maintenant) return;
    // The last session with it began from these same two fingerprints and
    // would run again just as it did: what still differs is what one side
    // keeps aside, and both already say so.
    if (const auto d = depart_derniere_.find(c.appareil); d != depart_derniere_.end() && d->second == depart) return;

    // From the bound address, if any: the peer knows this device there.
    const rs::AdresseSocket& liaison = etat_.services.reseau.liaison;
    std::optional<rs::AdresseSocket> depuis;
    // Port 0 lets the system pick a free outgoing port, as the bound address is wanted but not the
    // listener's port.
    if (!liaison.non_specifiee()) depuis = liaison.avec_port(0);
    // The known address first; another only when that one fails before
    // its peer has shown the key.
    std::string echec;
    for (const auto& adresse : essais) {
        bool prouvee = false;
        try {
            // A socket can't connect from an IPv4 address to an IPv6 one or the reverse, so the
            // bound address is used just for destinations of its own family.
            const bool meme_famille = depuis && depuis->famille() == adresse.famille();
            auto ouverte = rs::ouvrir_session_foyer(adresse, cle_, groupe_, appareil_, rs::delai_session_foyer, sessions_,
                                                    meme_famille ? depuis : std::nullopt);
            rs::BilanFoyer bilan;
            try {
                bilan = rs::mener_echange_foyer(ouverte.session, *gestionnaire_->pour(ouverte.appareil_pair),
                                                (c.formes & rs::forme_plages) != 0);
            } catch (...) {
                // Separates a wrong address from a failed exchange. Once the peer has shown the
                // key, the address is right and trying the others would only repeat the failure,
                // so the loop stops after this one.
                prouvee = ouverte.session.authentifiee;
                if (prouvee) adresses_->authentifiee(c.appareil, adresse);
                throw;
            }
            adresses_->authentifiee(c.appareil, adresse);
            attentes_[c.appareil] = horloge.monotone() + attente_apres_succes;
            // Recorded on success alone: after a failure the same two fingerprints must be allowed
            // to start a session again once the wait is over.
            depart_derniere_[c.appareil] = depart;
            noter_synchro(etat_, ouverte.appareil_pair);
            noter_non_prises(etat_, ouverte.appareil_pair, gestionnaire_->terminer(ouverte.appareil_pair));
            signaler_maj_foyer(etat_, bilan.appliquees);
            rapporter_lignes_synchro(etat_, gestionnaire_->prendre_trop_longues());
            // The exchange may have changed the log, so the next turn recomputes the fingerprint
            // and announces without waiting for the delay.
            empreinte_le_.reset();
            annonce_ = false;
            return;
        } catch (const Erreur& e) {
            // The first failure is the one reported, as it concerns the address tried first; later
            // addresses do not overwrite it.
            if (echec.empty()) echec = e.avec_contexte("synchronisation avec " + c.nom).what();
        } catch (const std::exception& e) {
            if (echec.empty()) echec = Erreur(e.what()).avec_contexte("synchronisation avec " + c.nom).what();
        }
        if (prouvee || arret_->load()) break;
    }
    attentes_[c.appareil] = horloge.monotone() + attente_apres_echec;
    if (!arret_->load()) noter_erreur_synchro(etat_, echec);
}

// The order matters: the fingerprint comes first because both the announcement and the decision to
// open a session use it. On a provisional database the turn ends before anything is received or
// sent.
void ServiceSynchroFoyer::tour() {
    const auto& horloge = etat_.services.horloge;
    // Reads and clears the request in one step, so one made during this turn stays set for the
    // next.
    if (etat_.synchro_demandee.exchange(false)) {
        empreinte_le_.reset();
        annonce_ = false;
        annonce_le_.reset();
        depart_derniere_.clear();
    }
    auto& foyer = *etat_.services.foyer;
    const auto maintenant = horloge.monotone();
    if (!empreinte_le_ || maintenant - *empreinte_le_ >= delai_empreinte) {
        if (!arret_->load()) {
            std::optional<std::uint64_t> nouvelle;
            {
                const std::lock_guard verrou(foyer.verrou);
                // Locked: the stand-in is no household to announce or merge into.
                if (foyer.provisoire) return;
                try {
                    // The log read again only when it may have changed: on a large
                    // household the fingerprint takes most of a second.
                    const auto& cx = foyer.connexion;
                    // The connection handle is part of the comparison, so change counts taken on
                    // another connection are not mistaken for these. The three table counts are
                    // added up: 4, 2 and 1 give 7, and one more change to any of them gives 8,
                    // which forces a new reading.
                    const EtatJournal vu{cx.get(),
                                         cx.modifications("synchro_lignes") + cx.modifications("synchro_attentes") +
                                             cx.modifications("synchro_rejets"),
                                         foyer.connexion.version_donnees()};
                    if (empreinte_ && vu == journal_vu_) {
                        nouvelle = empreinte_;
                    } else {
                        // If this throws, `journal_vu_` and the time of the last fingerprint stay
                        // as they were: the old fingerprint remains in use and the next turn tries
                        // again.
                        nouvelle = synchro_foyer::empreinte_annoncee(foyer.connexion);
                        journal_vu_ = vu;
                    }
                } catch (const std::exception&) {
                }
            }
            if (nouvelle) {
                // A changed fingerprint is announced in this same turn, so the peers need not wait
                // for the usual delay to learn of a local edit.
                if (nouvelle != empreinte_) {
                    annonce_ = false;
                    annonce_le_.reset();
                }
                empreinte_ = nouvelle;
                empreinte_le_ = maintenant;
            }
        }
    }
    std::vector<Candidat> candidats = recevoir();
    annoncer(candidats);
    for (const auto& c : candidats) {
        // Checked between candidates because a session can take long, and a stop should not have
        // to wait for all of them.
        if (arret_->load()) return;
        traiter(c);
    }
}

// Joins two reports into one message, such as "2 lignes trop longues … : a, b ; 1 ligne reçue
// refusée : …", and notes nothing when both are empty. If the database can't be read, the part
// about unsent rows is still reported.
void rapporter_lignes_synchro(EtatLiaison& etat, const std::vector<std::string>& trop_longues) {
    std::string message;
    if (!trop_longues.empty())
        message = std::to_string(trop_longues.size()) + (trop_longues.size() == 1 ? " ligne trop longue" : " lignes trop longues") +
                  " pour la synchronisation, non envoyée" + (trop_longues.size() == 1 ? "" : "s") + " : " +
                  joindre(trop_longues, ", ");
    if (etat.services.foyer) {
        try {
            auto& foyer = *etat.services.foyer;
            const std::lock_guard verrou(foyer.verrou);
            // The count covers all refused rows but the reason shown is that of the latest one,
            // with the uid deciding between equal times.
            auto r = foyer.connexion.preparer(
                "SELECT count(*), (SELECT raison FROM synchro_rejets ORDER BY le_ms DESC, uid LIMIT 1) FROM synchro_rejets");
            if (r.pas() && r.entier(0) > 0) {
                const std::string refus = std::to_string(r.entier(0)) +
                                          (r.entier(0) == 1 ? " ligne reçue refusée : " : " lignes reçues refusées : ") +
                                          r.texte(1);
                message = message.empty() ? refus : message + " ; " + refus;
            }
        } catch (const std::exception&) {
        }
    }
    if (!message.empty()) noter_erreur_synchro(etat, message);
}

// Returns once the stop flag is set, whether during the installation attempts or the turns. `cle`
// must stay valid until then, since every attempt reads it again.
void boucle_synchro_foyer(EtatLiaison& etat, std::span<const std::uint8_t> cle, std::shared_ptr<std::atomic<bool>> arret,
                          std::shared_ptr<rs::SessionsEnCours> sessions) {
    const auto& horloge = etat.services.horloge;
    ServiceSynchroFoyer service(etat, cle, arret, sessions);
    for (;;) {
        if (arret->load()) return;
        if (service.installer()) break;
        // 30 s, the stop flag read every 200 ms.
        const auto fin = horloge.monotone() + attente_reprise;
        while (!arret->load() && horloge.monotone() < fin) horloge.dormir(tour_synchro);
    }
    while (!arret->load()) {
        service.tour();
        horloge.dormir(tour_synchro);
    }
    service.fermer();
}

}  // namespace tarvik::app
