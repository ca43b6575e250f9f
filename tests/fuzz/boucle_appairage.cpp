// Datagrams of any kind and size into one invitation run, on a fake socket
// and clock. The input is records: a flags byte, a two-byte big-endian
// length, then that many bytes (at most 2048, what the socket reads). Flags:
// 1, from a public address; 2, in the next poll; 4, from ::1; 8, the bytes
// are a device name: a joining side of our own asks (its identifier drawn
// from the record) and, once answered, sends that name sealed as it comes.
// The run never crashes, never answers what is short, foreign or not local,
// answers at most five identifiers, and a name it links is at most 64
// characters of valid UTF-8.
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
};

// The datagram the run may answer, and where the answer goes.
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
            j.rejoint.spake2 = demarrer_appairage_rejoint(mot, graine);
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
    std::set<IdentifiantAppairage> repondus;
    InvitationAppairage invitation;
    invitation.mot_de_passe = mot;
    invitation.charge = OctetsSecrets(charge);
    invitation.horloge = {[&] { return t; }, [&](std::chrono::milliseconds d) { t += d; }};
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
        if (o.size() != taille_demande_appairage + charge.size() + taille_etiquette_appairage || o[4] != 2)
            fuzz::defaut("une réponse qui n'est pas de genre 2");
        const IdentifiantAppairage id = identifiant(o);
        bool demande = false;
        for (auto [i, fin] = sources.equal_range(id); i != fin; ++i) demande = demande || i->second == vers.texte();
        if (!demande) fuzz::defaut("une réponse à ce qui n'était pas une demande locale de 54 octets");
        repondus.insert(id);
        if (repondus.size() > tentatives_invitation) fuzz::defaut("plus de cinq identifiants servis");
        // Our joining side opens the answer unless another request took its
        // identifier first.
        const auto j = joints.find(id);
        if (j == joints.end() || premieres[id] != demande_appairage(j->second.rejoint)) return;
        const auto r = lire_reponse_appairage(j->second.rejoint, o, vers);
        if (!r) fuzz::defaut("notre côté rejoignant n'ouvre pas la réponse");
        if (r->charge != charge) fuzz::defaut("la charge ouverte diffère");
        if (lots.empty()) lots.emplace_back();
        lots.front().push_back({chiffrer_appairage(r->cle_rejoint, datagramme_appairage(GenreAppairage::nom, id), j->second.nom),
                                vers});
    };
    const IssueInvitation issue = boucle_appairage(std::move(invitation));
    if (issue.etat == EtatInvitation::liee &&
        (!est_utf8_valide(issue.nom) || nombre_caracteres(issue.nom) > caracteres_nom_appairage))
        fuzz::defaut("un nom lié hors d'UTF-8 ou de plus de 64 caractères");
    if (issue.etat == EtatInvitation::attente || issue.etat == EtatInvitation::erreur)
        fuzz::defaut("une issue impossible ici");
    return 0;
}
