// The pairing datagrams, keys and both sides' steps.
#include "radio/reseau/appairage.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <deque>
#include <map>
#include <thread>

#include "moteur/chiffrement/primitives.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/fichiers.h"
#include "moteur/commun/texte.h"
#include "radio/reseau/constantes.h"

namespace tarvik::radio::reseau {

namespace {

constexpr std::uint8_t magie_appairage[] = {'Z', 'Q', 'L'};
constexpr std::uint8_t version_appairage = 1;
// 4,294 whole millions fit in 32 bits. The 967,296 values above this limit are drawn again, so
// each six-digit number has exactly 4,294 draws that give it.
constexpr std::uint32_t tirage_max = 4'293'999'999;  // the last value of whole millions

// The size is tested first, so d[3] can be read; callers rely on this check before they read the
// kind at d[4] or the identifier.
bool entete_valide(std::span<const std::uint8_t> d) {
    return d.size() >= taille_entete_appairage && std::equal(std::begin(magie_appairage), std::end(magie_appairage), d.begin()) &&
           d[3] == version_appairage;
}

// Bytes 5 to 20 of the header, after the magic, the version and the kind. The caller must have
// checked the header, as no size is tested here.
IdentifiantAppairage identifiant_de(std::span<const std::uint8_t> d) {
    IdentifiantAppairage id{};
    std::copy(d.begin() + 5, d.begin() + 21, id.begin());
    return id;
}

// The attempt's identifier is the salt and the side's identity ends the info, so each attempt gets
// its own keys and the two sides' keys differ.
Cle32 cle_info(const Cle32& cle_spake2, const IdentifiantAppairage& identifiant, std::string_view identite) {
    const std::string info = std::string(libelle_liaison) + std::string(identite);
    Cle32 cle;
    chiffrement::hkdf_sha256(cle_spake2.octets(), identifiant, octets_de(info), cle.octets());
    return cle;
}

// Used on the name before it is sent and again after it is opened: the inviting side does not
// count on the other having cleaned or shortened it.
std::string nom_lisible(std::span<const std::uint8_t> octets) {
    const std::string_view brut(reinterpret_cast<const char*>(octets.data()), octets.size());
    return debut_caracteres(utf8_avec_remplacement(brut), caracteres_nom_appairage);
}

}  // namespace

std::string tirer_numero_liaison() {
    return tirer_numero_liaison([](std::span<std::uint8_t> o) { chiffrement::octets_aleatoires(o); });
}

std::string tirer_numero_liaison(const SourceAleatoire& source) {
    for (;;) {
        std::array<std::uint8_t, 4> o{};
        source(o);
        const std::uint32_t v = static_cast<std::uint32_t>(o[0]) | static_cast<std::uint32_t>(o[1]) << 8 |
                                static_cast<std::uint32_t>(o[2]) << 16 | static_cast<std::uint32_t>(o[3]) << 24;
        // Without this, the remainder would favour low numbers: 4,294,000,123 would give 000123
        // one draw more than 999999 has.
        if (v > tirage_max) continue;
        // Six digits and the final zero fit. The padding keeps leading zeros: 42 gives "000042",
        // which lire_numero_liaison accepts, while "42" would be refused for its length.
        char chiffres[8];
        std::snprintf(chiffres, sizeof chiffres, "%06u", static_cast<unsigned>(v % 1'000'000));
        return chiffres;
    }
}

MotDePasseLiaison lire_numero_liaison(std::string_view texte) {
    std::string serre = reduire_blancs(texte);
    // The number may be typed in groups: "123 456" and "123456" give the same password. The length
    // is checked on what remains.
    std::erase(serre, ' ');
    if (serre.size() != chiffres_numero_liaison ||
        !std::all_of(serre.begin(), serre.end(), [](char c) { return c >= '0' && c <= '9'; }))
        throw Erreur("Le numéro de liaison compte " + std::to_string(chiffres_numero_liaison) + " chiffres.");
    // The password is a fixed prefix followed by the digits. Both sides must build it this way, or
    // their SPAKE2 keys differ even with the right number.
    MotDePasseLiaison mot;
    std::copy(mot_passe_liaison.begin(), mot_passe_liaison.end(), mot.data());
    std::copy(serre.begin(), serre.end(), mot.data() + mot_passe_liaison.size());
    effacer_memoire(serre.data(), serre.size());
    return mot;
}

EnteteAppairage datagramme_appairage(GenreAppairage genre, const IdentifiantAppairage& identifiant) {
    EnteteAppairage e{};
    std::copy(std::begin(magie_appairage), std::end(magie_appairage), e.begin());
    e[3] = version_appairage;
    e[4] = static_cast<std::uint8_t>(genre);
    std::copy(identifiant.begin(), identifiant.end(), e.begin() + 5);
    return e;
}

// One key for each direction: invite seals what the inviting side sends, rejoint seals the joining
// side's name.
ClesAppairage deriver_cles_appairage(const Cle32& cle_spake2, const IdentifiantAppairage& identifiant) {
    return {cle_info(cle_spake2, identifiant, identite_invite), cle_info(cle_spake2, identifiant, identite_rejoint)};
}

// The result is debut in clear, the encrypted text, then the tag. The tag also covers debut, so
// the reader must pass exactly the same leading bytes to ouvrir_appairage.
Octets chiffrer_appairage(const Cle32& cle, std::span<const std::uint8_t> debut, std::span<const std::uint8_t> clair) {
    Octets d(debut.begin(), debut.end());
    d.insert(d.end(), clair.begin(), clair.end());
    // Resized before the spans are taken, since growth may move the buffer.
    // taille_etiquette_appairage must equal chiffrement::taille_etiquette: one makes the room, the
    // other sets the length written there.
    d.resize(d.size() + taille_etiquette_appairage);
    // The nonce is fixed, so a key may seal one message only: AES-GCM breaks down when two
    // different texts share a key and a nonce. A repeat must therefore carry the same bytes.
    const std::array<std::uint8_t, chiffrement::taille_nonce> nonce{};
    const std::span<std::uint8_t> corps(d.data() + debut.size(), clair.size());
    const std::span<std::uint8_t, chiffrement::taille_etiquette> etiquette(d.data() + debut.size() + clair.size(),
                                                                            chiffrement::taille_etiquette);
    chiffrement::sceller_aes_gcm(cle, nonce, std::span<const std::uint8_t>(d.data(), debut.size()), corps, etiquette);
    return d;
}

std::optional<Octets> ouvrir_appairage(const Cle32& cle, std::span<const std::uint8_t> entete,
                                       std::span<const std::uint8_t> scelle) {
    // Keeps the subtraction below from wrapping. A datagram with a tag and no text is allowed and
    // opens to empty Octets, which is not the same as nothing.
    if (scelle.size() < taille_etiquette_appairage) return std::nullopt;
    const std::size_t n = scelle.size() - taille_etiquette_appairage;
    Octets clair(scelle.begin(), scelle.begin() + static_cast<std::ptrdiff_t>(n));
    const std::array<std::uint8_t, chiffrement::taille_nonce> nonce{};
    const std::span<const std::uint8_t, chiffrement::taille_etiquette> etiquette(scelle.data() + n,
                                                                                  chiffrement::taille_etiquette);
    if (!chiffrement::ouvrir_aes_gcm(cle, nonce, entete, clair, etiquette)) return std::nullopt;
    return clair;
}

// ---- The joining side ----

EtatSpake2 demarrer_appairage_rejoint(const MotDePasseLiaison& mot_de_passe, const std::array<std::uint8_t, 32>& aleatoire) {
    // The scalar depends on aleatoire alone, so the same 32 bytes give the same state and message
    // again. The first 64 bytes make the scalar, but the whole buffer is wiped.
    std::array<std::uint8_t, 256> etendu{};
    chiffrement::hkdf_sha256(aleatoire, octets_de(libelle_liaison), octets_de(mot_graine), etendu);
    const Cle32 scalaire = reduire_scalaire(std::span<const std::uint8_t, 64>(etendu.data(), 64));
    effacer_memoire(etendu.data(), etendu.size());
    // The identities go in the order joining, inviting on both sides; demande in Invitation passes
    // them the same way with side b. Swapped on one side, the keys would not match.
    return demarrer_spake2(CoteSpake2::a, mot_de_passe.octets(), identite_rejoint, identite_invite, scalaire);
}

// The message comes from the stored state, so building the request again gives the same bytes and
// the inviting side can recognise a repeat.
Octets demande_appairage(const RejointAppairage& rejoint) {
    const EnteteAppairage e = datagramme_appairage(GenreAppairage::demande, rejoint.identifiant);
    Octets d(e.begin(), e.end());
    d.insert(d.end(), rejoint.spake2.message.begin(), rejoint.spake2.message.end());
    return d;
}

// Reads an answer that carries the payload with it: header and SPAKE2 message in clear, then the
// sealed part. A wrong number shows up here as a tag that does not match, since SPAKE2 itself
// still ends with a key. The rejoint key is returned for sealing the name afterwards.
std::optional<ReponseAppairage> lire_reponse_appairage(const RejointAppairage& rejoint,
                                                       std::span<const std::uint8_t> d, const AdresseSocket& source) {
    // The minimum size covers header, message and tag, so the fixed cuts below stay inside the
    // datagram.
    if (!adresse_locale(source) || d.size() < taille_demande_appairage + taille_etiquette_appairage ||
        !entete_valide(d) || d[4] != static_cast<std::uint8_t>(GenreAppairage::reponse) ||
        identifiant_de(d) != rejoint.identifiant)
        return std::nullopt;
    const auto cle = finir_spake2(rejoint.spake2, d.subspan(taille_entete_appairage, taille_message_spake2));
    if (!cle) return std::nullopt;
    ClesAppairage cles = deriver_cles_appairage(*cle, rejoint.identifiant);
    auto charge = ouvrir_appairage(cles.invite, d.first(taille_demande_appairage), d.subspan(taille_demande_appairage));
    if (!charge) return std::nullopt;
    return ReponseAppairage{std::move(*charge), cles.rejoint};
}

namespace {

// A datagram of this attempt and kind, from a local address.
bool de_cet_essai(const IdentifiantAppairage& identifiant, GenreAppairage genre, std::span<const std::uint8_t> d,
                  const AdresseSocket& source) {
    return adresse_locale(source) && entete_valide(d) && d[4] == static_cast<std::uint8_t>(genre) &&
           identifiant_de(d) == identifiant;
}

}  // namespace

std::optional<ClesAppairage> lire_echange_appairage(const RejointAppairage& rejoint, std::span<const std::uint8_t> d,
                                                    const AdresseSocket& source) {
    // The exact size tells this bare answer from one with the payload attached, which
    // lire_reponse_appairage reads. The keys are not confirmed yet: a wrong number gives keys too,
    // and is found out when the name does not open on the other side.
    if (d.size() != taille_demande_appairage || !de_cet_essai(rejoint.identifiant, GenreAppairage::reponse, d, source))
        return std::nullopt;
    const auto cle = finir_spake2(rejoint.spake2, d.subspan(taille_entete_appairage, taille_message_spake2));
    if (!cle) return std::nullopt;
    return deriver_cles_appairage(*cle, rejoint.identifiant);
}

std::optional<Octets> lire_charge_appairage(const IdentifiantAppairage& identifiant, const Cle32& cle_invite,
                                            std::span<const std::uint8_t> d, const AdresseSocket& source) {
    if (!de_cet_essai(identifiant, GenreAppairage::charge, d, source)) return std::nullopt;
    // The header is the associated data, so a changed kind or identifier makes the tag fail just
    // as a changed body does.
    return ouvrir_appairage(cle_invite, d.first(taille_entete_appairage), d.subspan(taille_entete_appairage));
}

std::optional<AvisAppairage> lire_avis_appairage(const IdentifiantAppairage& identifiant, std::span<const std::uint8_t> d,
                                                 const AdresseSocket& source) {
    if (d.size() != taille_avis_appairage || !de_cet_essai(identifiant, GenreAppairage::avis, d, source))
        return std::nullopt;
    const std::uint8_t a = d[taille_entete_appairage];
    // Checked before the cast, so a byte from the network cannot become an AvisAppairage outside
    // the values 1 to 4.
    if (a < 1 || a > 4) return std::nullopt;
    return static_cast<AvisAppairage>(a);
}

// Sent without sealing, because one use is to tell a side with the wrong number so, and that
// side's keys could not open it.
Octets avis_appairage(const IdentifiantAppairage& identifiant, AvisAppairage avis) {
    const EnteteAppairage e = datagramme_appairage(GenreAppairage::avis, identifiant);
    Octets d(e.begin(), e.end());
    d.push_back(static_cast<std::uint8_t>(avis));
    return d;
}

// Sealed under the joining side's key: that it opens is what shows the inviting side that the
// right number was typed.
Octets nom_appairage(const IdentifiantAppairage& identifiant, const Cle32& cle_rejoint, std::string_view nom) {
    const EnteteAppairage e = datagramme_appairage(GenreAppairage::nom, identifiant);
    return chiffrer_appairage(cle_rejoint, e, octets_de(nom_lisible(octets_de(nom))));
}

// ---- The inviting side ----

std::string_view nom_etat_invitation(EtatInvitation etat) {
    switch (etat) {
        case EtatInvitation::attente: return "attente";
        case EtatInvitation::liee: return "liee";
        case EtatInvitation::epuisee: return "epuisee";
        case EtatInvitation::expiree: return "expiree";
        case EtatInvitation::erreur: return "erreur";
    }
    // Reached for a value outside the enumeration. The switch has no default, which lets the
    // compiler point out a state added later.
    return "erreur";
}

VoieAppairage voie_udp(Socket socket) {
    // The two functions share the socket, which lives until the last copy of either is dropped;
    // boucle_appairage drops its own by clearing voie.
    const auto s = std::make_shared<Socket>(std::move(socket));
    return {[s] { return recevoir_datagramme(s->fd()); },
            [s](const AdresseSocket& vers, std::span<const std::uint8_t> octets) { envoyer_datagramme(s->fd(), vers, octets); }};
}

HorlogeAppairage horloge_systeme() {
    // A steady clock, so setting the system time neither shortens nor lengthens an invitation.
    return {[] { return std::chrono::steady_clock::now(); },
            [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); }};
}

namespace {

using Instant = std::chrono::steady_clock::time_point;

// One exchange of the inviting side, from its request to its name.
struct Echange {
    AdresseSocket source;
    ClesAppairage cles;
    Octets reponse;  // the kind 2 sent, sent again for a repeated request
    Instant debut;
    bool echoue = false;  // its name did not open: a wrong number, counted once
};

// One invitation run between its start and its closing, and the notices
// it gives after.
class Invitation {
public:
    // Keeps a reference, so the InvitationAppairage must outlive this object. A request opens an
    // entry in table_, and a name from the same source then settles it: the right number closes
    // the invitation as linked, a wrong one costs an attempt.
    explicit Invitation(InvitationAppairage& i) : i_(i) {}

    // The outcome this datagram brings, if it closes the invitation now.
    std::optional<IssueInvitation> traiter(const Datagramme& datagramme, Instant maintenant) {
        const std::span<const std::uint8_t> d = datagramme.octets;
        if (!entete_valide(d) || !adresse_locale(datagramme.source)) return std::nullopt;
        const IdentifiantAppairage id = identifiant_de(d);
        // A request has one exact size, while a name varies and is held to a maximum, which bounds
        // the work of opening it. Other kinds and sizes get no answer.
        if (d[4] == static_cast<std::uint8_t>(GenreAppairage::demande) && d.size() == taille_demande_appairage)
            return demande(id, d.subspan(taille_entete_appairage), datagramme.source, maintenant);
        if (d[4] == static_cast<std::uint8_t>(GenreAppairage::nom) && d.size() <= taille_nom_appairage_max)
            return nom(id, d, datagramme.source);
        return std::nullopt;
    }

    // Past its time with no outcome.
    void expirer() { fermee_ = AvisAppairage::expiree; }

private:
    std::optional<IssueInvitation> demande(const IdentifiantAppairage& id, std::span<const std::uint8_t> message,
                                           const AdresseSocket& source, Instant maintenant) {
        const auto t = table_.find(id);
        // Once closed, newcomers get the reason. The linked device is let through, so a late
        // repeat of its request gets its stored answer and not "utilisee".
        if (fermee_ && !(elu_ && *elu_ == id)) return envoyer(source, avis_appairage(id, *fermee_));
        if (t != table_.end()) {
            if (t->second.echoue) return envoyer(source, avis_appairage(id, AvisAppairage::numero_incorrect));
            // The same bytes again, not a new exchange: a new scalar would change the keys, and
            // the joining side may already have derived its own from the first answer.
            return envoyer(source, t->second.reponse);
        }
        // A request is no guess yet: it costs no attempt, but the work it
        // causes is bounded.
        while (!recents_.empty() && maintenant - recents_.front().first >= std::chrono::seconds(1)) recents_.pop_front();
        std::string ip = source.ip();
        const auto de_la = static_cast<std::size_t>(
            std::count_if(recents_.begin(), recents_.end(), [&](const auto& r) { return r.second == ip; }));
        // Over the limit, the request is dropped without a word and may be sent again later.
        // Repeats and requests after closing were answered above and take no place in this count.
        if (recents_.size() >= echanges_par_seconde || de_la >= echanges_par_seconde_par_adresse) return std::nullopt;
        // Noted before the key computation, so a request whose message turns out to be invalid
        // counts too.
        recents_.emplace_back(maintenant, std::move(ip));
        std::array<std::uint8_t, 64> graine{};
        try {
            if (i_.aleatoire) i_.aleatoire(graine);
            else chiffrement::octets_aleatoires(graine);
        } catch (const Erreur& e) {
            // Without random bytes no exchange can be started, so the whole invitation ends in
            // error.
            return IssueInvitation{EtatInvitation::erreur, {}, e.texte(Langue::francais)};
        }
        const Cle32 scalaire = reduire_scalaire(graine);
        effacer_memoire(graine.data(), graine.size());
        std::optional<EtatSpake2> spake2;
        std::optional<Cle32> cle;
        try {
            spake2 = demarrer_spake2(CoteSpake2::b, i_.mot_de_passe.octets(), identite_rejoint, identite_invite, scalaire);
            cle = finir_spake2(*spake2, message);
        } catch (const Erreur&) {
        }
        // The message came from the network: one that SPAKE2 refuses, by an exception or by giving
        // no key, drops this request and leaves the invitation open.
        if (!cle) return std::nullopt;
        const EnteteAppairage e = datagramme_appairage(GenreAppairage::reponse, id);
        Echange echange{source, deriver_cles_appairage(*cle, id), Octets(e.begin(), e.end()), maintenant};
        echange.reponse.insert(echange.reponse.end(), spake2->message.begin(), spake2->message.end());
        auto issue = envoyer(source, echange.reponse);
        // Done before the insertion, so the new exchange is not itself a candidate for removal and
        // the table stays within its limit of open ones.
        liberer_place();
        table_.insert_or_assign(id, std::move(echange));
        return issue;
    }

    std::optional<IssueInvitation> nom(const IdentifiantAppairage& id, std::span<const std::uint8_t> d,
                                       const AdresseSocket& source) {
        const auto t = table_.find(id);
        // A name counts only from the address that made the request; an unknown or removed
        // exchange gets no answer.
        if (t == table_.end() || t->second.source.texte() != source.texte()) return std::nullopt;
        Echange& echange = t->second;
        // Tested before fermee_, which is set as well by then: if the payload was lost, a repeated
        // name must bring it again, not the notice that the invitation is used.
        if (elu_ && *elu_ == id) return envoyer(source, charge_envoyee_);
        if (fermee_) return envoyer(source, avis_appairage(id, *fermee_));
        // Stops before the name is opened again, so a wrong name sent several times costs a single
        // attempt.
        if (echange.echoue) return envoyer(source, avis_appairage(id, AvisAppairage::numero_incorrect));
        const auto clair = ouvrir_appairage(echange.cles.rejoint, d.first(taille_entete_appairage),
                                            d.subspan(taille_entete_appairage));
        if (!clair) {
            echange.echoue = true;
            // With a limit of 3, the first two failures get "numero_incorrect" and the third
            // closes the invitation.
            if (++echecs_ < tentatives_invitation)
                return envoyer(source, avis_appairage(id, AvisAppairage::numero_incorrect));
            // Set before sending: envoyer then ignores a failure, and the outcome stays "epuisee"
            // even if the notice does not go.
            fermee_ = AvisAppairage::epuisee;
            if (auto erreur = envoyer(source, avis_appairage(id, *fermee_))) return erreur;
            return IssueInvitation{EtatInvitation::epuisee, {}, {}};
        }
        const EnteteAppairage e = datagramme_appairage(GenreAppairage::charge, id);
        try {
            charge_envoyee_ = chiffrer_appairage(echange.cles.invite, e, i_.charge.octets());
        } catch (const Erreur& err) {
            return IssueInvitation{EtatInvitation::erreur, {}, err.texte(Langue::francais)};
        }
        // From here on this exchange alone gets the payload. As fermee_ is set before the send, a
        // failed send does not undo the link; the kept bytes go out again when the name is
        // repeated.
        elu_ = id;
        fermee_ = AvisAppairage::utilisee;
        if (auto erreur = envoyer(source, charge_envoyee_)) return erreur;
        return IssueInvitation{EtatInvitation::liee, nom_lisible(*clair), {}};
    }

    // Room for one more open exchange: the oldest open one goes.
    void liberer_place() {
        std::size_t ouverts = 0;
        auto plus_vieux = table_.end();
        for (auto t = table_.begin(); t != table_.end(); ++t) {
            // Failed exchanges stay, so that a repeat still finds them marked;
            // tentatives_invitation bounds their number. The linked one stays for its repeats.
            if (t->second.echoue || (elu_ && *elu_ == t->first)) continue;
            ++ouverts;
            if (plus_vieux == table_.end() || t->second.debut < plus_vieux->second.debut) plus_vieux = t;
        }
        // echanges_ouverts_max must be at least 1: with 0, an empty table would pass end() to
        // erase.
        if (ouverts >= echanges_ouverts_max) table_.erase(plus_vieux);
    }

    std::optional<IssueInvitation> envoyer(const AdresseSocket& vers, std::span<const std::uint8_t> octets) {
        try {
            i_.voie.envoyer(vers, octets);
        } catch (const Erreur& e) {
            // Once closed, a notice that does not go changes nothing.
            if (fermee_) return std::nullopt;
            // Before closing, a send that fails ends the invitation with the error's text as its
            // outcome.
            return IssueInvitation{EtatInvitation::erreur, {}, e.texte(Langue::francais)};
        }
        return std::nullopt;
    }

    InvitationAppairage& i_;
    unsigned echecs_ = 0;
    std::map<IdentifiantAppairage, Echange> table_;
    std::deque<std::pair<Instant, std::string>> recents_;  // exchanges started, and from which address
    // Empty while the invitation is open, then the notice given to latecomers.
    std::optional<AvisAppairage> fermee_;
    std::optional<IdentifiantAppairage> elu_;
    Octets charge_envoyee_;
};

void conclure(InvitationAppairage& invitation, const IssueInvitation& issue) {
    if (invitation.etat) {
        const std::lock_guard verrou(invitation.etat->verrou);
        // The shared state may already belong to another invitation; comparing arret keeps this
        // one from overwriting the other's outcome.
        if (invitation.etat->arret == invitation.arret) invitation.etat->issue = issue;
        invitation.etat->change = true;
    }
    // Called after the lock is released, so a listener can take it to read the state.
    if (invitation.emettre) invitation.emettre("liaison-maj");
    if (invitation.conclure) invitation.conclure(issue);
}

}  // namespace

// Runs in two phases. Until echeance it waits for an outcome; then it goes on answering repeats
// and latecomers until fin_avis. With a duree of 60 s, it expires at 60 s and returns at about 120
// s, and a link made at 10 s also keeps it running until then, unless arret is set or an error
// comes.
IssueInvitation boucle_appairage(InvitationAppairage invitation) {
    const auto echeance = invitation.horloge.maintenant() + invitation.duree;
    const auto fin_avis = echeance + invitation.duree;
    Invitation run(invitation);
    std::optional<IssueInvitation> issue;
    // The outcome is announced at once, well before the function returns it. Each caller first
    // makes sure issue is empty, so conclure runs once.
    const auto fermer = [&](IssueInvitation i) {
        issue = std::move(i);
        conclure(invitation, *issue);
    };
    for (;;) {
        const auto maintenant = invitation.horloge.maintenant();
        if (invitation.arret->load() || (issue && maintenant >= fin_avis)) break;
        if (!issue && maintenant >= echeance) {
            // Marks the run closed before this turn's datagrams are read, so those already waiting
            // at the deadline are answered with the expiry notice.
            run.expirer();
            fermer({EtatInvitation::expiree, {}, {}});
        }
        std::vector<Datagramme> recus;
        try {
            recus = invitation.voie.recevoir();
        } catch (const Erreur& e) {
            // After an outcome, a receive error just cuts the notices short and the outcome
            // stands.
            if (!issue) fermer({EtatInvitation::erreur, {}, e.what()});
            break;
        }
        bool erreur = false;
        for (const Datagramme& d : recus) {
            auto nouvelle = run.traiter(d, maintenant);
            // Datagrams are still handled after an outcome, for the answers traiter sends, but a
            // further outcome is ignored.
            if (!nouvelle || issue) continue;
            erreur = nouvelle->etat == EtatInvitation::erreur;
            fermer(std::move(*nouvelle));
            if (erreur) break;
        }
        // An error leaves the loop with no notice phase; the other outcomes go on to the pause and
        // the next turn.
        if (erreur) break;
        invitation.horloge.dormir(pause_invitation);
    }
    // Reached without an outcome when arret was set first: the invitation then ends as expired,
    // and the listeners are still told.
    if (!issue) fermer({EtatInvitation::expiree, {}, {}});
    // Lets go of the receive and send functions, and so of this copy's hold on the socket, before
    // returning.
    invitation.voie = {};
    return *issue;
}

}  // namespace tarvik::radio::reseau
