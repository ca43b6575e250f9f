// The household session: hellos, keys, frames and the fixed exchange.
#include "radio/reseau/session_foyer.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <thread>

#include "moteur/chiffrement/primitives.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/fichiers.h"
#include "moteur/commun/sha256.h"
#include "radio/reseau/constantes.h"

namespace tarvik::radio::reseau {

namespace {

constexpr std::uint8_t magie_foyer[] = {'Z', 'Q', 'F'};
constexpr std::uint8_t version_foyer = 1;
constexpr std::size_t tampon_initial = 65'536;

const char* const coupee = "connexion coupée par l'autre appareil";

// One key per direction: the same household key and salt, with only `mot` differing in the info.
// Both directions count their nonces from 1, so sharing a key would use the same nonce twice.
Cle32 cle_de_direction(const Cle32& cle_foyer, const std::array<std::uint8_t, 32>& sel, std::string_view mot) {
    const std::string info = std::string(libelle_foyer) + std::string(mot);
    Cle32 cle;
    chiffrement::hkdf_sha256(cle_foyer.octets(), sel, octets_de(info), cle.octets());
    return cle;
}

// Turns an opened plaintext into a frame: the first byte is the kind, the rest its payload, copied
// out because the caller wipes its buffer. An error frame is never returned: its text is thrown as
// an Erreur, so any read in the exchange can end with the peer's own message. Bytes after a `fin`
// are ignored.
TrameFoyer trame_lue(std::span<const std::uint8_t> clair) {
    if (clair.empty()) throw Erreur("trame vide");
    const std::uint8_t genre = clair[0];
    const auto reste = clair.subspan(1);
    switch (genre) {
        case 1: return {GenreTrameFoyer::sommaire, Octets(reste.begin(), reste.end()), {}};
        case 2: return {GenreTrameFoyer::lot, Octets(reste.begin(), reste.end()), {}};
        case 3: return {GenreTrameFoyer::fin, {}, {}};
        case 5: return {GenreTrameFoyer::plages, Octets(reste.begin(), reste.end()), {}};
        case 4: {
            LecteurOctets lecteur(reste);
            throw Erreur("l'autre appareil : " + lire_chaine(lecteur));
        }
        default: throw Erreur("trame du foyer inconnue : " + std::to_string(genre));
    }
}

// For frames that carry bytes or nothing; the text of an error frame goes through
// `ecrire_trame_foyer` directly.
void envoyer(SessionChiffree& session, GenreTrameFoyer genre, Octets octets = {}) {
    ecrire_trame_foyer(session, {genre, std::move(octets), {}});
}

}  // namespace

// Derived from the household key, so all its devices compute the same identifier without
// exchanging it, and the hello can carry it in clear without giving the key.
IdentifiantGroupe identifiant_groupe_foyer(const Cle32& cle_foyer) {
    IdentifiantGroupe groupe{};
    chiffrement::hkdf_sha256(cle_foyer.octets(), octets_de(libelle_foyer), octets_de(mot_groupe_foyer), groupe);
    return groupe;
}

ClesFoyer deriver_cles_foyer(const Cle32& cle_foyer, const Bonjour& bonjour_client, const Bonjour& bonjour_serveur) {
    Sha256 sha;
    // The salt covers both hellos whole, the client's first, so both ends must pass them in that
    // order. The random bytes make the keys differ from one connection to the next, and a hello
    // altered on the way leaves the two ends with different keys: the first frame then fails to
    // open.
    sha.ajouter(bonjour_client.data(), bonjour_client.size());
    sha.ajouter(bonjour_serveur.data(), bonjour_serveur.size());
    const std::array<std::uint8_t, 32> sel = sha.terminer();
    return {cle_de_direction(cle_foyer, sel, mot_client), cle_de_direction(cle_foyer, sel, mot_serveur)};
}

// Layout: magic in bytes 0 to 2, version in 3, group from 4, random bytes in 12 to 43, device in
// 44 to 51. The device is little-endian, unlike the block lengths: 0x0102 puts 02 in byte 44 and
// 01 in byte 45.
Bonjour ecrire_bonjour_foyer(const IdentifiantGroupe& groupe, const std::array<std::uint8_t, 32>& aleatoire,
                             std::uint64_t appareil) {
    Bonjour b{};
    std::copy(std::begin(magie_foyer), std::end(magie_foyer), b.begin());
    b[3] = version_foyer;
    std::copy(groupe.begin(), groupe.end(), b.begin() + 4);
    std::copy(aleatoire.begin(), aleatoire.end(), b.begin() + 12);
    for (int i = 0; i < 8; ++i) b[44 + i] = static_cast<std::uint8_t>(appareil >> (8 * i));
    return b;
}

// Shows only that the peer names the same group and version. That it holds the key is known later,
// when one of its frames opens.
bool bonjour_du_foyer(const Bonjour& bonjour, const IdentifiantGroupe& groupe) {
    return std::equal(std::begin(magie_foyer), std::end(magie_foyer), bonjour.begin()) && bonjour[3] == version_foyer &&
           std::equal(groupe.begin(), groupe.end(), bonjour.begin() + 4);
}

std::uint64_t appareil_du_bonjour(const Bonjour& bonjour) {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= std::uint64_t{bonjour[44 + i]} << (8 * i);
    return v;
}

std::string forme_debug(const TrameFoyer& trame) {
    // Bytes 1 and 2 come out as ([1, 2]), an empty payload as ([]).
    const auto liste = [](const Octets& o) {
        std::string s = "([";
        for (std::size_t i = 0; i < o.size(); ++i) s += (i ? ", " : "") + std::to_string(o[i]);
        return s + "])";
    };
    switch (trame.genre) {
        case GenreTrameFoyer::sommaire: return "Sommaire" + liste(trame.octets);
        case GenreTrameFoyer::lot: return "Lot" + liste(trame.octets);
        case GenreTrameFoyer::plages: return "Plages" + liste(trame.octets);
        case GenreTrameFoyer::fin: return "Fin";
        case GenreTrameFoyer::erreur: break;
    }
    return "Erreur(" + texte_debug(trame.texte) + ")";
}

// A `fin` has one byte of plaintext, its kind: the length written is 17 and 21 bytes go out. The
// payload of a kind that carries none is left out.
void ecrire_trame_foyer(SessionChiffree& session, const TrameFoyer& trame) {
    // The length, the plaintext sealed in place, then the tag: one write.
    Octets tampon(4);
    tampon.push_back(static_cast<std::uint8_t>(trame.genre));
    if (trame.genre == GenreTrameFoyer::sommaire || trame.genre == GenreTrameFoyer::lot ||
        trame.genre == GenreTrameFoyer::plages)
        tampon.insert(tampon.end(), trame.octets.begin(), trame.octets.end());
    else if (trame.genre == GenreTrameFoyer::erreur)
        ecrire_chaine(tampon, trame.texte);
    const std::uint64_t clair = tampon.size() - 4;
    const std::uint64_t longueur = clair + chiffrement::taille_etiquette;
    if (longueur > std::numeric_limits<std::uint32_t>::max())
        throw Erreur("nombre hors limites : " + std::to_string(longueur));
    // The limit applies to the plaintext, while the message gives the sealed length. Refusing
    // before `sceller_bloc` leaves the send counter in step, so an error frame can still follow on
    // the same session.
    if (clair > clair_max_trame_foyer)
        throw Erreur("trame du foyer de " + std::to_string(longueur) + " octets, trop longue");
    sceller_bloc(session, tampon);
    // Created after sealing, so the frame's time covers only the write.
    const BorneTrame borne(session, tampon.size());
    session.flux->ecrire(tampon);
}

TrameFoyer lire_trame_foyer(SessionChiffree& session, std::uint32_t longueur_max) {
    // The clock starts before the length is read, so waiting for the peer to begin counts as part
    // of the frame's time. Nothing is added until the length is known and accepted.
    BorneTrame borne(session, 0);
    std::array<std::uint8_t, 4> entete{};
    bool complet = false;
    try {
        complet = lire_exactement(*session.flux, entete);
    } catch (const Erreur& e) {
        throw e.avec_contexte(coupee);
    }
    if (!complet) throw Erreur(coupee);
    const std::uint32_t longueur = longueur_du_bloc(entete);
    // All the length checks come before any allocation. The lower bound also matters to the code
    // below, which subtracts the tag's size from this length. A caller's `longueur_max` can
    // tighten the general limit but not raise it.
    if (longueur < longueur_min_trame_foyer || longueur > std::min(longueur_max, longueur_max_trame_foyer))
        throw Erreur("trame altérée : connexion coupée");
    // Nothing of a frame from a peer that has not shown the key is kept
    // beyond what a first frame needs.
    if (!session.authentifiee && longueur > session.longueur_max_avant_authentification)
        throw Erreur("trame de " + std::to_string(longueur) + " octets refusée avant authentification : connexion coupée");
    borne.etendre(longueur);

    // The buffer grows with what actually arrives, never ahead of it.
    Octets tampon(std::min<std::size_t>(longueur, tampon_initial));
    // Holds a reference, so it follows the buffer through its resizes. Plaintext appears only when
    // the block is opened, after the last resize, so the memory given up while growing held
    // ciphertext alone.
    const Effaceur effaceur{tampon};
    std::size_t lus = 0;
    while (lus < longueur) {
        if (lus == tampon.size()) tampon.resize(std::min<std::size_t>(longueur, tampon.size() * 2));
        const std::size_t n = session.flux->lire(std::span(tampon).subspan(lus));
        if (n == 0) throw Erreur(coupee);
        lus += n;
    }

    const std::size_t clair = longueur - chiffrement::taille_etiquette;
    // Here `tampon` is exactly `longueur` bytes long: it never exceeds that and the loop has
    // filled it. `ouvrir_bloc` needs this, since it takes the tag from the end.
    if (!ouvrir_bloc(session, entete, tampon))
        throw Erreur("trame altérée ou chiffrée avec une autre clé : connexion coupée");
    // The payload is copied into the result before `effaceur` wipes the buffer.
    return trame_lue(std::span(tampon).first(clair));
}

std::uint64_t envoyer_entrees_foyer(SessionChiffree& session, GestionnaireFoyer& gestionnaire,
                                    std::span<const std::uint8_t> sommaire_pair) {
    return envoyer_lots_foyer(session, gestionnaire, gestionnaire.entrees_pour(sommaire_pair));
}

// Sends the entries in as many batches as the manager makes of them, then a `fin`. The count
// returned is of entries covered by batches sent, not of batches. With 5 entries, a batch of 3,
// then an empty one covering 0, then one of 1 give 4: the fourth entry is passed over.
std::uint64_t envoyer_lots_foyer(SessionChiffree& session, GestionnaireFoyer& gestionnaire,
                                 const std::vector<EntreeFoyer>& entrees) {
    std::span<const EntreeFoyer> restantes(entrees);
    std::uint64_t couvertes = 0;
    while (!restantes.empty()) {
        LotFoyer lot = gestionnaire.encoder_lot(restantes);
        // At least 1, so that the loop advances when the manager covers nothing, and at most what
        // remains, so that `subspan` stays in range.
        const std::size_t pas = lot.nombre == 0 ? 1 : std::min(lot.nombre, restantes.size());
        if (!lot.octets.empty()) {
            envoyer(session, GenreTrameFoyer::lot, std::move(lot.octets));
            // A batch that covers nothing passes one entry over without sending it.
            if (lot.nombre != 0) couvertes += pas;
        }
        restantes = restantes.subspan(pas);
    }
    // Sent even when there was no entry: the peer's `recevoir_entrees_foyer` reads until it comes.
    envoyer(session, GenreTrameFoyer::fin);
    return couvertes;
}

// Has no limit on the number of batches; each frame read has its own deadline. Batches are applied
// as they arrive, so those before a failure have already been handed to the manager.
std::uint64_t recevoir_entrees_foyer(SessionChiffree& session, GestionnaireFoyer& gestionnaire) {
    std::uint64_t appliquees = 0;
    for (;;) {
        const TrameFoyer trame = lire_trame_foyer(session);
        if (trame.genre == GenreTrameFoyer::fin) return appliquees;
        if (trame.genre != GenreTrameFoyer::lot) throw Erreur("trame inattendue : " + forme_debug(trame));
        appliquees += gestionnaire.appliquer_lot(trame.octets);
    }
}

// `longueur_max` bounds the sealed length, tag included, and is checked before the body is read.
Octets attendre_sommaire(SessionChiffree& session, std::uint32_t longueur_max) {
    TrameFoyer trame = lire_trame_foyer(session, longueur_max);
    if (trame.genre != GenreTrameFoyer::sommaire) throw Erreur("sommaire attendu, reçu " + forme_debug(trame));
    return std::move(trame.octets);
}

namespace {

// Answers `message`, then each message of the peer, until one side's message closes.
void rapprocher_plages(SessionChiffree& session, GestionnaireFoyer& gestionnaire, Octets message) {
    // The two sides take strict turns, so neither writes while the other does. The limit counts
    // messages received here and stops two managers that would answer each other for ever.
    for (unsigned n = 0;; ++n) {
        if (n >= messages_max_plages) throw Erreur("rapprochement des journaux sans fin");
        auto reponse = gestionnaire.repondre_plages(message);
        // No answer means that the peer's message was the closing one; sending anything here would
        // be read as the start of the next phase.
        if (!reponse) return;
        envoyer(session, GenreTrameFoyer::plages, std::move(reponse->octets));
        // Our message closes: the peer will not answer it, so reading another range frame would
        // fail.
        if (reponse->derniere) return;
        TrameFoyer trame = lire_trame_foyer(session);
        if (trame.genre != GenreTrameFoyer::plages) throw Erreur("plages attendues, reçu " + forme_debug(trame));
        message = std::move(trame.octets);
    }
}

}  // namespace

// These three defaults serve a manager that does not speak ranges. Both exchanges ask
// `parle_plages()` before using them, so a manager that answers true must override all three.
Octets GestionnaireFoyer::ouvrir_plages() { throw Erreur("plages attendues, reçu Sommaire"); }
std::optional<ReponsePlages> GestionnaireFoyer::repondre_plages(std::span<const std::uint8_t>) {
    throw Erreur("sommaire attendu, reçu Plages");
}
std::vector<EntreeFoyer> GestionnaireFoyer::entrees_apres_plages() { throw Erreur("sommaire attendu, reçu Plages"); }

// The answering side, whose order mirrors `mener_echange_foyer` step by step: a change to one
// needs the same change in the other, or both ends wait or meet an unexpected frame. The peer's
// first frame chooses the path. On both paths this side sends its entries first, then receives the
// peer's.
BilanFoyer servir_echange_foyer(SessionChiffree& session, GestionnaireFoyer& gestionnaire) {
    BilanFoyer bilan;
    // A household's summary grows with its log (some 45 bytes an entry) and
    // may take the whole frame limit; the buffer only grows with the bytes
    // that actually arrive.
    TrameFoyer premiere = lire_trame_foyer(session);
    // A range frame for a manager that does not speak them falls to the other branch, which
    // refuses it by name.
    if (premiere.genre == GenreTrameFoyer::plages && gestionnaire.parle_plages()) {
        rapprocher_plages(session, gestionnaire, std::move(premiere.octets));
        bilan.envoyees = envoyer_lots_foyer(session, gestionnaire, gestionnaire.entrees_apres_plages());
    } else {
        if (premiere.genre != GenreTrameFoyer::sommaire) throw Erreur("sommaire attendu, reçu " + forme_debug(premiere));
        bilan.envoyees = envoyer_entrees_foyer(session, gestionnaire, premiere.octets);
        envoyer(session, GenreTrameFoyer::sommaire, gestionnaire.sommaire_propre());
    }
    bilan.appliquees = recevoir_entrees_foyer(session, gestionnaire);
    // Sent only after the peer's batches have gone through `appliquer_lot`, so the other side
    // knows they were taken when it reads this.
    envoyer(session, GenreTrameFoyer::fin);
    return bilan;
}

// The opening side. Ranges need both the caller's `plages` and a manager that speaks them;
// otherwise it sends its whole summary. In that form the peer's entries come first, then its
// summary, and only then can this side work out what to send.
BilanFoyer mener_echange_foyer(SessionChiffree& session, GestionnaireFoyer& gestionnaire, bool plages) {
    BilanFoyer bilan;
    if (plages && gestionnaire.parle_plages()) {
        envoyer(session, GenreTrameFoyer::plages, gestionnaire.ouvrir_plages());
        // The opening message must be answered by ranges: a batch or a `fin` here is an error.
        // That answer is the first message `rapprocher_plages` handles on this side.
        TrameFoyer trame = lire_trame_foyer(session);
        if (trame.genre != GenreTrameFoyer::plages) throw Erreur("plages attendues, reçu " + forme_debug(trame));
        rapprocher_plages(session, gestionnaire, std::move(trame.octets));
        bilan.appliquees = recevoir_entrees_foyer(session, gestionnaire);
        bilan.envoyees = envoyer_lots_foyer(session, gestionnaire, gestionnaire.entrees_apres_plages());
    } else {
        envoyer(session, GenreTrameFoyer::sommaire, gestionnaire.sommaire_propre());
        bilan.appliquees = recevoir_entrees_foyer(session, gestionnaire);
        const Octets sommaire_pair = attendre_sommaire(session);
        bilan.envoyees = envoyer_entrees_foyer(session, gestionnaire, sommaire_pair);
    }
    // Until this `fin` is read, the entries sent may not have been applied; a failure on the
    // peer's side arrives here as its error frame and is thrown.
    const TrameFoyer fin = lire_trame_foyer(session);
    if (fin.genre != GenreTrameFoyer::fin) throw Erreur("fin attendue, reçu " + forme_debug(fin));
    return bilan;
}

SessionsEnCours::Suivi& SessionsEnCours::Suivi::operator=(Suivi&& autre) noexcept {
    // The socket followed so far is released first, or its copy would stay open. Moving leaves the
    // source with no table and fd -1, so its destructor does nothing.
    if (this != &autre) {
        if (sessions_) sessions_->oublier(fd_);
        sessions_ = std::move(autre.sessions_);
        fd_ = std::exchange(autre.fd_, -1);
    }
    return *this;
}

SessionsEnCours::Suivi::~Suivi() {
    if (sessions_) sessions_->oublier(fd_);
}

SessionsEnCours::Suivi SessionsEnCours::suivre(int fd) {
    Suivi suivi;
    // Follows a duplicate: shutdown acts on the connection shared by both descriptors, while this
    // number stays ours even after the session closes its own.
    const int copie = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copie < 0) return suivi;  // not followed: it ends by its time-out
    const std::lock_guard verrou(mutex_);
    // A session that arrives after `couper_tout` is cut at once. The flag and the set change under
    // the same lock, so a session is either in the set when everything is cut or sees the flag
    // here.
    if (coupees_) ::shutdown(copie, SHUT_RDWR);
    fds_.insert(copie);
    suivi.sessions_ = shared_from_this();
    suivi.fd_ = copie;
    return suivi;
}

// Shuts the connections down without closing them: threads waiting on them wake up and end by
// themselves, and each Suivi then removes its own descriptor.
void SessionsEnCours::couper_tout() {
    const std::lock_guard verrou(mutex_);
    coupees_ = true;
    for (const int fd : fds_) ::shutdown(fd, SHUT_RDWR);
}

void SessionsEnCours::oublier(int fd) {
    if (fd < 0) return;
    const std::lock_guard verrou(mutex_);
    // Erased and closed under the lock: otherwise `couper_tout` could shut down a number that the
    // system had already given to another file.
    fds_.erase(fd);
    ::close(fd);
}

void servir_session_foyer(Socket connexion, const AdresseSocket& pair, std::shared_ptr<const ContexteServeurFoyer> contexte) {
    // Taken before the socket is prepared, so that time counts against the hello.
    const auto debut = std::chrono::steady_clock::now();
    // Makes the decrease that `ecouter_connexions` leaves to its handler, whichever return is
    // taken. Declared first, it runs last, once the stream and the Suivi are gone.
    struct Decompte {
        std::atomic<unsigned>& ouvertes;
        ~Decompte() { ouvertes.fetch_sub(1); }
    } decompte{*contexte->ouvertes};
    SessionsEnCours::Suivi suivi;
    // Before the hello, so that `couper_tout` can also end a peer still being waited for.
    if (contexte->en_cours) suivi = contexte->en_cours->suivre(connexion.fd());
    try {
        preparer_session_tcp(connexion.fd(), contexte->delai);
    } catch (const Erreur&) {
        return;
    }
    auto flux = std::make_unique<FluxSocket>(std::move(connexion));

    // Until the hello checks out, a failure closes without a word. The
    // whole hello within a few seconds of the accept: a peer that drips it
    // loses its place.
    Bonjour recu{}, envoye{};
    try {
        flux->fixer_echeance(debut + duree_bonjour(contexte->delai));
        // Nothing is sent until the peer's hello has been checked: a device of another household
        // sees only a closed connection, which `ouvrir_session_foyer` reports as a refusal.
        if (!lire_exactement(*flux, recu) || !bonjour_du_foyer(recu, contexte->groupe)) return;
        envoye = ecrire_bonjour_foyer(contexte->groupe, octets_aleatoires(), contexte->appareil);
        flux->ecrire(envoye);
        // From here `BorneTrame` sets a deadline for each frame.
        flux->fixer_echeance(std::nullopt);
    } catch (const Erreur&) {
        return;
    }

    ClesFoyer cles;
    try {
        cles = deriver_cles_foyer(contexte->cle_foyer, recu, envoye);
    } catch (const Erreur&) {
        return;
    }
    const std::uint64_t appareil_pair = appareil_du_bonjour(recu);
    // The server sends under its own key and receives under the client's; `ouvrir_session_foyer`
    // passes them the other way round. Swapped on one side only, no frame would open.
    SessionChiffree session{std::move(cles.serveur), std::move(cles.client), 0, 0, std::move(flux)};
    session.delai = contexte->delai;
    // Without an address table, or when it does not follow this device at this address, frames
    // stay small until one has opened. The device number is only what the hello claims at this
    // point.
    if (!contexte->adresses || !contexte->adresses->suivie(appareil_pair, pair))
        session.longueur_max_avant_authentification = longueur_max_premiere_trame;
    // Reports the peer's address on the way out if one of its frames opened, even when the
    // exchange then failed. Being declared after `session`, it dies first and its reference stays
    // valid.
    struct Confirmation {
        const SessionChiffree& session;
        const ContexteServeurFoyer& contexte;
        std::uint64_t appareil;
        const AdresseSocket& pair;
        ~Confirmation() {
            if (session.authentifiee && contexte.adresses) contexte.adresses->authentifiee(appareil, pair, false);
        }
    } confirmation{session, *contexte, appareil_pair, pair};
    std::string echec;
    try {
        // The pointer keeps the manager alive for the whole exchange. `gestionnaire_de`, when set,
        // takes precedence, and what it throws reaches the peer as an error frame.
        const std::shared_ptr<GestionnaireFoyer> gestionnaire =
            contexte->gestionnaire_de ? contexte->gestionnaire_de(appareil_du_bonjour(recu)) : contexte->gestionnaire;
        const BilanFoyer bilan = servir_echange_foyer(session, *gestionnaire);
        // Called only after a complete exchange. What it throws stops here, so no error frame
        // follows the final `fin`.
        if (contexte->fin) {
            try {
                contexte->fin(appareil_pair, bilan);
            } catch (...) {
                // The exchange is over either way.
            }
        }
        return;
    } catch (const Erreur& e) {
        echec = e.what();
    } catch (const std::exception& e) {
        echec = e.what();
    }
    try {
        // The client reads this as "l'autre appareil : " and the text. It gets a deadline of its
        // own, so a peer that reads nothing cannot hold the thread.
        ecrire_trame_foyer(session, {GenreTrameFoyer::erreur, {}, echec});
    } catch (...) {
        // The peer may be gone already.
    }
}

EcouteTcp ecouter_sessions_foyer(const AdresseSocket& adresse, std::shared_ptr<const ContexteServeurFoyer> contexte) {
    // The handler keeps a share of the context, which therefore lives as long as the listener or
    // any session still running.
    return ecouter_connexions(adresse, contexte->ouvertes, connexions_max_foyer,
                              [contexte](Socket connexion, const AdresseSocket& pair) {
                                  servir_session_foyer(std::move(connexion), pair, contexte);
                              });
}

SessionOuverte ouvrir_session_foyer(const AdresseSocket& adresse, const Cle32& cle_foyer,
                                    const IdentifiantGroupe& groupe, std::uint64_t appareil,
                                    std::chrono::milliseconds delai, std::shared_ptr<SessionsEnCours> en_cours,
                                    const std::optional<AdresseSocket>& depuis) {
    const std::string nom = adresse.texte();
    // Checked before connecting, so nothing is sent to an address outside the local network.
    if (!adresse_locale(adresse))
        throw Erreur(nom + " n'est pas une adresse du réseau local : synchronisation refusée.");
    Socket socket;
    try {
        socket = connecter_tcp(adresse, delai_connexion, relance_connexion, depuis);
    } catch (const Erreur& e) {
        throw e.avec_contexte("connexion à " + nom);
    }
    const auto connecte = std::chrono::steady_clock::now();
    SessionsEnCours::Suivi suivi;
    // Followed before the hello, so that another thread can cut the wait for it. The Suivi leaves
    // with the session in the result.
    if (en_cours) suivi = en_cours->suivre(socket.fd());
    preparer_session_tcp(socket.fd(), delai);
    const Bonjour envoye = ecrire_bonjour_foyer(groupe, octets_aleatoires(), appareil);
    auto flux = std::make_unique<FluxSocket>(std::move(socket));
    // Whatever answers at an announced address has a few seconds for its
    // hello: one that drips it holds this device's sync loop no longer.
    flux->fixer_echeance(connecte + duree_bonjour(delai));
    flux->ecrire(envoye);

    Bonjour recu{};
    bool lu = false;
    try {
        lu = lire_exactement(*flux, recu);
    } catch (const Erreur&) {
    }
    // An error while reading is treated like an early end, because a peer of another household
    // closes without a word and that can show as either.
    if (!lu) throw Erreur(nom + " a refusé la connexion : appareil d'un autre foyer ?");
    // Something did answer, but with another magic, version or group.
    if (!bonjour_du_foyer(recu, groupe)) throw Erreur(nom + " n'est pas un appareil du foyer.");
    flux->fixer_echeance(std::nullopt);

    ClesFoyer cles = deriver_cles_foyer(cle_foyer, envoye, recu);
    SessionChiffree session{std::move(cles.client), std::move(cles.serveur), 0, 0, std::move(flux)};
    session.delai = delai;
    // The device number comes from the hello and is proven only once a frame of the peer opens,
    // since the keys depend on that hello.
    return {std::move(session), appareil_du_bonjour(recu), std::move(suivi)};
}

// The fields are read in the order they were written: device, name, marker, port, then the forms
// if bytes remain. A message that ends before the forms leaves them at their default.
PresenceAppareil lire_presence_appareil(std::span<const std::uint8_t> octets) {
    LecteurOctets lecteur(octets);
    PresenceAppareil p;
    p.appareil = lire_varint(lecteur);
    p.nom = lire_chaine(lecteur);
    // Characters, not bytes: the cut falls before the 65th lead byte.
    std::size_t caracteres = 0;
    for (std::size_t i = 0; i < p.nom.size(); ++i) {
        // A UTF-8 continuation byte has 10 as its top bits and is not counted: "é" (C3 A9) counts
        // once, for C3. Cutting at a lead byte never splits a character.
        if ((static_cast<unsigned char>(p.nom[i]) & 0xC0) != 0x80 && ++caracteres > caracteres_max_nom_appareil) {
            p.nom.resize(i);
            break;
        }
    }
    p.marqueur = lire_varint(lecteur);
    const std::uint64_t port = lire_varint(lecteur);
    // Checked before narrowing to 16 bits: 65536 would otherwise become port 0.
    if (port > std::numeric_limits<std::uint16_t>::max()) throw Erreur("nombre hors limites : " + std::to_string(port));
    p.port = static_cast<std::uint16_t>(port);
    // Anything after the forms is for later versions.
    if (!lecteur.fini()) p.formes = lire_varint(lecteur);
    return p;
}

}  // namespace tarvik::radio::reseau
