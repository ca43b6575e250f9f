// Datagrams of any kind and size into one invitation run, on a fake socket
// and clock. The input is records: a flags byte, a two-byte big-endian
// length, then that many bytes (at most 2048, what the socket reads). Flags:
// 1, from a public address; 2, in the next poll; 4, from ::1; 8, the bytes
// are a device name: a joining side of our own asks (its identifier drawn
// from the record) and, once answered, sends that name sealed as it comes;
// 16, with 8, that joining side typed a wrong number.
// The run never crashes, never answers what is short, foreign or not local,
// sends the invitation to one identifier at most and only once its name
// opened, tells at most four identifiers of a wrong number before it
// closes, and a name it links is at most 64 characters of valid UTF-8.
#include <deque>
#include <map>
#include <set>

#include "moteur/commun/texte.h"
#include "radio/reseau/appairage.h"
#include "tests/fuzz/fuzz.h"

namespace {

using namespace tarvik;
using namespace tarvik::radio::reseau;

struct Joint {
    RejointAppairage rejoint;
    radio::Octets nom;
    std::optional<ClesAppairage> cles;
};

// A request the run may answer.
bool recevable(const Datagramme& d) {
    const auto& o = d.octets;
    return o.size() == taille_demande_appairage && o[0] == 'Z' && o[1] == 'Q' && o[2] == 'L' && o[3] == 1 && o[4] == 1 &&
           adresse_locale(d.source);
}

IdentifiantAppairage identifiant(std::span<const std::uint8_t> o) {
    IdentifiantAppairage id{};
    std::copy(o.begin() + 5, o.begin() + 21, id.begin());
    return id;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
    static const MotDePasseLiaison mot = lire_numero_liaison("123456");
    static const MotDePasseLiaison faux = lire_numero_liaison("654321");
    static const radio::Octets charge = {'c', 'h', 'a', 'r', 'g', 'e'};
    static const AdresseSocket locale = *AdresseSocket::lire("127.0.0.1:40000");
    static const AdresseSocket publique = *AdresseSocket::lire("8.8.8.8:40000");
    static const AdresseSocket boucle6 = *AdresseSocket::lire("[::1]:40000");

    std::deque<std::vector<Datagramme>> lots(1);
    std::map<IdentifiantAppairage, Joint> joints;
    std::multimap<IdentifiantAppairage, std::string> sources;  // identifier -> where a request came from
    std::map<IdentifiantAppairage, radio::Octets> premieres;     // identifier -> its first request
    fuzz::Lecteur l(donnees, taille);
    for (int n = 0; n < 48 && !l.fini(); ++n) {
        const std::uint8_t drapeaux = l.octet();
        const std::size_t haut = l.octet();
        const std::size_t longueur = std::min(haut << 8 | l.octet(), taille_datagramme_recu);
        radio::Octets octets;
        for (std::size_t i = 0; i < longueur && !l.fini(); ++i) octets.push_back(l.octet());
        if (drapeaux & 2) lots.emplace_back();
        Datagramme d{std::move(octets), drapeaux & 1 ? publique : drapeaux & 4 ? boucle6 : locale};
        if (drapeaux & 8) {
            Joint j;
            std::array<std::uint8_t, 32> graine{};
            for (std::size_t i = 0; i < d.octets.size() && i < 16; ++i) j.rejoint.identifiant[i] = graine[i] = d.octets[i];
            j.rejoint.spake2 = demarrer_appairage_rejoint(drapeaux & 16 ? faux : mot, graine);
            j.nom = std::move(d.octets);
            d.octets = demande_appairage(j.rejoint);
            joints.insert_or_assign(j.rejoint.identifiant, std::move(j));
        }
        if (recevable(d)) {
            sources.emplace(identifiant(d.octets), d.source.texte());
            premieres.emplace(identifiant(d.octets), d.octets);
        }
        lots.back().push_back(std::move(d));
    }

    std::chrono::steady_clock::time_point t{};
    std::set<IdentifiantAppairage> servis, mal_numerotes;
    std::optional<IdentifiantAppairage> entre;
    bool fermee = false;
    InvitationAppairage invitation;
    invitation.mot_de_passe = mot;
    invitation.charge = OctetsSecrets(charge);
    invitation.horloge = {[&] { return t; }, [&](std::chrono::milliseconds d) { t += d; }};
    invitation.conclure = [&](const IssueInvitation&) { fermee = true; };
    invitation.voie.recevoir = [&, arret = invitation.arret] {
        std::vector<Datagramme> lot;
        if (lots.empty()) arret->store(true);
        else {
            lot = std::move(lots.front());
            lots.pop_front();
        }
        return lot;
    };
    invitation.voie.envoyer = [&](const AdresseSocket& vers, std::span<const std::uint8_t> o) {
        if (o.size() < taille_entete_appairage) fuzz::defaut("une réponse plus courte que l'en-tête");
        const IdentifiantAppairage id = identifiant(o);
        bool demande = false;
        for (auto [i, fin] = sources.equal_range(id); i != fin; ++i) demande = demande || i->second == vers.texte();
        if (!demande) fuzz::defaut("une réponse à ce qui n'était pas une demande locale de 54 octets");
        const auto j = joints.find(id);
        // Our joining side, unless another request took its identifier first.
        const bool notre = j != joints.end() && premieres[id] == demande_appairage(j->second.rejoint);
        switch (o[4]) {
            case 2: {
                if (o.size() != taille_demande_appairage) fuzz::defaut("un genre 2 qui n'a pas 54 octets");
                servis.insert(id);
                if (!notre) return;
                j->second.cles = lire_echange_appairage(j->second.rejoint, o, vers);
                if (!j->second.cles) fuzz::defaut("notre côté rejoignant ne tire pas de clé de la réponse");
                if (lots.empty()) lots.emplace_back();
                lots.front().push_back({nom_appairage(id, j->second.cles->rejoint, std::string_view(
                                                          reinterpret_cast<const char*>(j->second.nom.data()), j->second.nom.size())),
                                        vers});
                return;
            }
            case 4: {
                if (entre && *entre != id) fuzz::defaut("l'invitation envoyée à deux identifiants");
                entre = id;
                if (!notre || !j->second.cles) fuzz::defaut("l'invitation envoyée sans nom qui s'ouvre");
                const auto ouverte = lire_charge_appairage(id, j->second.cles->invite, o, vers);
                if (!ouverte || *ouverte != charge) fuzz::defaut("notre côté rejoignant n'ouvre pas l'invitation");
                return;
            }
            case 5: {
                if (o.size() != taille_avis_appairage || o[taille_entete_appairage] < 1 || o[taille_entete_appairage] > 4)
                    fuzz::defaut("un avis mal formé");
                if (o[taille_entete_appairage] == 1) {
                    if (fermee) fuzz::defaut("un mauvais numéro annoncé après la fermeture");
                    mal_numerotes.insert(id);
                    if (mal_numerotes.size() >= tentatives_invitation) fuzz::defaut("plus de quatre mauvais numéros sans fermer");
                }
                return;
            }
            default: fuzz::defaut("une réponse d'un genre inconnu");
        }
    };
    const IssueInvitation issue = boucle_appairage(std::move(invitation));
    if (issue.etat == EtatInvitation::liee &&
        (!est_utf8_valide(issue.nom) || nombre_caracteres(issue.nom) > caracteres_nom_appairage))
        fuzz::defaut("un nom lié hors d'UTF-8 ou de plus de 64 caractères");
    if (issue.etat == EtatInvitation::liee && !entre) fuzz::defaut("liée sans avoir envoyé l'invitation");
    if (issue.etat == EtatInvitation::attente || issue.etat == EtatInvitation::erreur)
        fuzz::defaut("une issue impossible ici");
    if (servis.size() > echanges_par_seconde * (static_cast<std::size_t>(t.time_since_epoch() / std::chrono::seconds(1)) + 1))
        fuzz::defaut("plus d'échanges commencés que la limite par seconde");
    return 0;
}
