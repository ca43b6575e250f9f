/*
 * Runs an encrypted UDP link between the terminals of one group on the local network.
 * ouvrir_wifi_local opens or closes it from the switch, key and node number; traiter_wifi_local
 * then reads datagrams, resends unacknowledged messages, announces, purges and applies events. A
 * datagram passes traiter_datagramme_wifi, which authenticates it, then traiter_trame_wifi, which
 * first demands an answered challenge from the sending instance. Announcements carry fingerprints
 * of objects and messages; where they differ, summaries go out and the peer replies with what is
 * lacking. Frame handling queues events and leaves the station state alone until the turn's end.
 */
#include "radio/wifi/lien_wifi.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <utility>

#include "moteur/chiffrement/primitives.h"
#include "radio/poste/messages_poste.h"
#include "radio/reseau/datagrammes.h"
#include "radio/wifi/evenements_wifi.h"

namespace tarvik::radio::wifi {

namespace {

constexpr std::uint8_t magie[4] = {'Z', 'Q', 'W', 1};
// End of the last range in a summary, so that keys above the sender's highest one are covered too.
constexpr std::uint64_t fin_plage = 0xFFFFFFFFFFFFFFFFULL;

// Gives 0 when the clock has stepped back: ecart(100, 250) is 0, not a wrapped huge number that
// would expire everything at once.
std::uint64_t ecart(std::uint64_t maintenant, std::uint64_t avant) { return maintenant > avant ? maintenant - avant : 0; }

bool present(const TerminalWifi& t, std::uint64_t maintenant) { return ecart(maintenant, t.vu_ms) < present_ms; }

// The identifier is raw bytes and may contain zeros, hence the explicit length.
std::string cle_instance(const IdentifiantEmetteur& instance) {
    return std::string(reinterpret_cast<const char*>(instance.data()), instance.size());
}

std::string texte_erreur(const Erreur& e) { return e.texte(Langue::francais); }

// lien.alea, when set, replaces the library's generator. The instance identifier, the first
// receipt number and the challenges are drawn here.
void tirer(LienWifi& lien, std::span<std::uint8_t> sortie) {
    if (lien.alea) lien.alea(sortie);
    else chiffrement::octets_aleatoires(sortie);
}

bool meme_adresse(const AdresseSocket& a, const AdresseSocket& b) { return a.texte() == b.texte(); }

// The header holds 4 magic bytes, 8 of group, 16 of instance and 8 of counter, so the counter sits
// at 28 to 35. It fills the nonce from byte 4 on, and the first four bytes stay zero. Uniqueness
// rests on one key per instance and a counter that never repeats under it.
std::array<std::uint8_t, chiffrement::taille_nonce> nonce(std::span<const std::uint8_t> entete) {
    std::array<std::uint8_t, chiffrement::taille_nonce> n{};
    std::copy(entete.begin() + 28, entete.begin() + 36, n.begin() + 4);
    return n;
}

// The sender's node number goes first, inside the encrypted part; traiter_datagramme_wifi reads it
// back before decoding the frame.
Octets clair_de(std::uint32_t noeud, const Octets& encodage) {
    Octets clair;
    clair.reserve(encodage.size() + 4);
    ecrire_u32(clair, noeud);
    clair.insert(clair.end(), encodage.begin(), encodage.end());
    return clair;
}

void envoyer_annonce(LienWifi& lien, const AdresseSocket& destination, const StatutPoste& statut) {
    const auto [e, m] = empreintes_partage_wifi(lien, statut);
    envoyer_trame_wifi(lien, destination, reseau::Presence{lien.ouvert->indicatif, e, m});
}

// Groups in order: a group closes before the entry that would take it past
// 512 entries or `charge_liste_max` bytes of cost.
template <typename T, typename Cout>
std::vector<std::vector<T>> grouper(std::vector<T> entrees, Cout cout) {
    std::vector<std::vector<T>> groupes;
    std::vector<T> groupe;
    std::size_t octets = 0;
    for (T& e : entrees) {
        const std::size_t c = cout(e);
        // The test for an empty group lets an entry that alone exceeds the limit through in a
        // group of its own. With a limit of 1000, costs 600, 300, 200 and 1500 give the groups 600
        // and 300, then 200, then 1500.
        if (!groupe.empty() && (groupe.size() + 1 > reseau::elements_max_trame_wifi || octets + c > charge_liste_max)) {
            groupes.push_back(std::move(groupe));
            groupe.clear();
            octets = 0;
        }
        groupe.push_back(std::move(e));
        octets += c;
    }
    if (!groupe.empty()) groupes.push_back(std::move(groupe));
    return groupes;
}

std::vector<reseau::EntreeSommaireObjet> entrees_objets(const StatutPoste& statut) {
    std::vector<reseau::EntreeSommaireObjet> entrees;
    for (const auto& [id, o] : statut.objets.objets()) entrees.push_back({id, o.revision, o.auteur});
    return entrees;
}

// Uses the same selection as repondre_sommaire_messages, so that the announced fingerprint, the
// summary and the reply speak of one set of messages.
std::vector<std::uint64_t> empreintes_partageables(const StatutPoste& statut, std::uint32_t noeud) {
    return empreintes_messages(messages_partageables(statut.messages, noeud));
}

// Chunks of `taille`; the first starts at 0, each next one after the last
// key of the one before, the last ends at the top of the range.
template <typename T, typename Cle, typename Faire>
void par_tranches(const std::vector<T>& entrees, std::size_t taille, Cle cle, Faire faire) {
    // A station holding nothing still sends one summary over the full range with no entries, which
    // makes the peer send everything it has.
    if (entrees.empty()) {
        faire(0, fin_plage, std::vector<T>{});
        return;
    }
    // The ranges must leave no gap, since the peer answers only for keys inside them. With keys
    // 10, 20, 30, 40, 50 and chunks of 2 they are 0 to 20, 21 to 40, and 41 to the top. The
    // entries must be in ascending key order for this to hold.
    std::uint64_t debut = 0;
    for (std::size_t i = 0; i < entrees.size(); i += taille) {
        const std::size_t j = std::min(i + taille, entrees.size());
        std::vector<T> tranche(entrees.begin() + static_cast<std::ptrdiff_t>(i),
                               entrees.begin() + static_cast<std::ptrdiff_t>(j));
        const std::uint64_t derniere = cle(tranche.back());
        faire(debut, j == entrees.size() ? fin_plage : derniere, std::move(tranche));
        debut = derniere + 1;
    }
}

void envoyer_positions(LienWifi& lien, const AdresseSocket& destination, const StatutPoste& statut,
                       std::uint32_t pour) {
    std::vector<reseau::Terminal> entrees;
    for (const auto& [noeud, c] : statut.contacts) {
        // Leaves out our own position and the addressee's own, and contacts whose position or its
        // time is unknown.
        if (!c.pelmun || noeud == lien.ouvert->noeud || noeud == pour || !c.position || !c.position_le_ms) continue;
        entrees.push_back({noeud, c.indicatif, degres_en_air((*c.position)[0]), degres_en_air((*c.position)[1]),
                           *c.position_le_ms});
    }
    for (auto& g : grouper(std::move(entrees), [](const reseau::Terminal& t) { return t.indicatif.size() + 24; }))
        envoyer_trame_wifi(lien, destination, reseau::Terminaux{std::move(g)});
}

// Records what a terminal announced, then sends it whatever summaries and positions are due. Its
// vu_ms is refreshed only here, so a terminal counts as present through its announcements and not
// through its other frames.
void traiter_annonce_wifi(LienWifi& lien, const IdentifiantEmetteur& instance, std::uint32_t g,
                          const AdresseSocket& source, const reseau::Presence& annonce, std::uint64_t maintenant,
                          StatutPoste& statut) {
    LienOuvert& o = *lien.ouvert;
    if (g == o.noeud) return;
    auto [it, insere] = o.terminaux.try_emplace(g);
    TerminalWifi& t = it->second;
    // A terminal is new again after a restart, which changes its instance, or after a silence of
    // present_ms. The test must run before vu_ms and instance are overwritten below.
    const bool nouveau = insere || t.instance != instance || !present(t, maintenant);
    if (nouveau) {
        // Dropping the stamps makes all three exchanges eligible at once, whatever was sent to the
        // earlier instance.
        t.tampon_objets.reset();
        t.tampon_messages.reset();
        t.tampon_positions.reset();
    }
    t.indicatif = annonce.libelle;
    t.adresse = source;
    t.vu_ms = maintenant;
    t.objets = annonce.objets;
    t.messages = annonce.messages;
    t.instance = instance;
    if (nouveau) {
        o.evenements.push_back(NouveauTerminalWifi{g, annonce.libelle});
        // Answering directly lets the newcomer learn of us without waiting for the next periodic
        // announcement. The volley ends by itself: once each side holds the other as present,
        // nouveau is false.
        envoyer_annonce(lien, source, statut);
    }
    const auto [e, m] = empreintes_partage_wifi(lien, statut);
    // Holds back a summary already sent for the same pair of fingerprints within
    // tampon_sommaire_ms. A change on either side breaks the match and lets a new one go at once.
    const auto tient = [&](const std::optional<TamponSommaire>& s, std::uint64_t propre, std::uint64_t autre) {
        return s && s->propre == propre && s->autre == autre && ecart(maintenant, s->le_ms) < tampon_sommaire_ms;
    };
    const bool objets_dus = annonce.objets != e && !tient(t.tampon_objets, e, annonce.objets);
    const bool messages_dus = annonce.messages != m && !tient(t.tampon_messages, m, annonce.messages);
    // Positions have no announced fingerprint to compare, so they are sent on time alone.
    const bool positions_dues = !t.tampon_positions || ecart(maintenant, *t.tampon_positions) >= tampon_positions_ms;
    if (objets_dus)
        par_tranches(entrees_objets(statut), 48, [](const reseau::EntreeSommaireObjet& x) { return x.id; },
                     [&](std::uint64_t a, std::uint64_t b, std::vector<reseau::EntreeSommaireObjet> v) {
                         envoyer_trame_wifi(lien, source, reseau::SommaireObjets{a, b, std::move(v)});
                     });
    if (messages_dus)
        par_tranches(empreintes_partageables(statut, o.noeud), 100, [](std::uint64_t x) { return x; },
                     [&](std::uint64_t a, std::uint64_t b, std::vector<std::uint64_t> v) {
                         envoyer_trame_wifi(lien, source, reseau::SommaireMessages{a, b, std::move(v)});
                     });
    if (positions_dues) envoyer_positions(lien, source, statut, g);
    if (objets_dus) t.tampon_objets = TamponSommaire{e, annonce.objets, maintenant};
    if (messages_dus) t.tampon_messages = TamponSommaire{m, annonce.messages, maintenant};
    if (positions_dues) t.tampon_positions = maintenant;
}

// Sends back the objects in the summary's range that the peer lacks or holds in an older version.
// Versions compare by revision, then by author: ours at revision 3, author 9 beats 3 and 5, but
// not 4 and 1. Equal versions are not sent.
void repondre_sommaire_objets(LienWifi& lien, const AdresseSocket& source, const reseau::SommaireObjets& s,
                              const StatutPoste& statut) {
    std::map<std::uint64_t, std::pair<std::uint64_t, std::uint32_t>> vue;
    for (const auto& e : s.entrees) vue[e.id] = {e.revision, e.auteur};
    std::vector<ObjetPartage> autres, fiches;
    for (const auto& [id, objet] : statut.objets.objets()) {
        if (id < s.min || id > s.max) continue;
        const auto it = vue.find(id);
        if (it != vue.end() && std::pair(objet.revision, objet.auteur) <= it->second) continue;
        (genre_objet(objet) == GenreObjet::fiche_foyer ? fiches : autres).push_back(objet);
    }
    // The cost of an object is its real encoded size, found by encoding it once into a scratch
    // buffer.
    const auto cout = [](const ObjetPartage& o) {
        Octets tampon;
        encoder_objet_partage(o, tampon);
        return tampon.size();
    };
    for (auto& g : grouper(std::move(autres), cout)) envoyer_trame_wifi(lien, source, reseau::Objets{std::move(g)});
    // Each object of kind fiche_foyer travels alone in its frame, apart from the grouped ones.
    for (auto& f : fiches) envoyer_trame_wifi(lien, source, reseau::Objets{{std::move(f)}});
}

// Sends the messages that fall inside the summary's range and are absent from its list. Those
// outside the range are left to the other summaries, which keeps one message from being sent for
// every chunk.
void repondre_sommaire_messages(LienWifi& lien, const AdresseSocket& source, const reseau::SommaireMessages& s,
                                const StatutPoste& statut) {
    const std::set<std::uint64_t> tenues(s.empreintes.begin(), s.empreintes.end());
    std::vector<MessageDate> manquants;
    for (MessageDate& m : messages_partageables(statut.messages, lien.ouvert->noeud)) {
        const std::uint64_t e = empreinte_message(m);
        if (e >= s.min && e <= s.max && !tenues.contains(e)) manquants.push_back(std::move(m));
    }
    const auto cout = [](const MessageDate& m) { return encoder_message_radio(m.message).size() + 16; };
    for (auto& g : grouper(std::move(manquants), cout))
        envoyer_trame_wifi(lien, source, reseau::Messages{std::move(g)});
}

// Collects the pieces of a long frame, in whatever order they come, and handles the frame once the
// last one is in. Pieces are kept per sender under the number m.a; a repeated piece simply
// overwrites its slot. Incomplete sets are dropped by traiter_wifi_local after oubli_morceaux_ms.
void recevoir_morceau(LienWifi& lien, EmetteurWifi& e, std::uint32_t noeud, const AdresseSocket& source,
                      std::uint64_t compteur, const reseau::TrameNumeros& m, std::uint64_t maintenant,
                      StatutPoste& statut) {
    CompteursWifi& c = lien.ouvert->compteurs;
    // Checked before parts is sized and indexed: a count of 3 allows indexes 0 to 2 only.
    if (m.c == 0 || m.c > morceaux_max || m.b >= m.c) {
        ++c.malformees;
        return;
    }
    auto [it, cree] = e.morceaux.try_emplace(m.a);
    if (cree) {
        it->second.cree_ms = maintenant;
        it->second.nombre = m.c;
        it->second.parts.resize(m.c);
    }
    // A piece that disagrees on the total discards the whole set, since its index need not fit the
    // size already reserved.
    if (it->second.nombre != m.c) {
        e.morceaux.erase(it);
        ++c.malformees;
        return;
    }
    it->second.parts[m.b] = m.octets;
    if (!std::all_of(it->second.parts.begin(), it->second.parts.end(), [](const auto& p) { return p.has_value(); }))
        return;
    Octets entier;
    for (const auto& p : it->second.parts) entier.insert(entier.end(), p->begin(), p->end());
    e.morceaux.erase(it);
    TrameWifi trame;
    try {
        trame = reseau::decoder_trame_wifi(entier);
    } catch (const Erreur&) {
        ++c.malformees;
        return;
    }
    // A reassembled frame may not itself be a piece, which bounds the recursion through
    // traiter_trame_wifi to one level.
    if (std::holds_alternative<reseau::TrameNumeros>(trame)) {
        ++c.malformees;
        return;
    }
    traiter_trame_wifi(lien, e.instance, noeud, source, compteur, trame, maintenant, statut);
}

void fermer(LienWifi& lien) {
    if (!lien.ouvert) return;
    // Messages still awaiting a receipt move to rendus before the link state goes, and the next
    // ouvrir_wifi_local hands them to its caller. Clearing the link first would leave suivis
    // pointing at receipt numbers that nobody tracks.
    for (auto& [id, s] : lien.suivis) lien.rendus.push_back(std::move(s));
    lien.suivis.clear();
    lien.ouvert.reset();
}

}  // namespace

void noter_etat_message(StatutPoste& statut, std::uint64_t id, const char* etat, std::optional<std::string> erreur) {
    for (MessageRadio& m : statut.messages)
        if (m.id == id) {
            // "lu" is final: a delivery receipt or a failure that arrives late cannot take a read
            // message back. An unknown id changes nothing.
            if (m.etat == "lu") return;
            m.etat = etat;
            m.erreur = std::move(erreur);
            return;
        }
}

// Adds the IPv4 limited broadcast address to what adresse_locale accepts, since announcements may
// be sent there. Incoming sources are tested with adresse_locale alone.
bool destination_locale(const AdresseSocket& adresse) {
    if (adresse.famille() == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(adresse.sockaddr_());
        if (v4->sin_addr.s_addr == INADDR_BROADCAST) return true;
    }
    return reseau::adresse_locale(adresse);
}

// A counter is accepted once: above haut always, and up to 63 below it if its bit is still clear.
// With haut 100, counter 98 looks at bit 2, and 36 is too old. Nothing at or below plancher
// passes.
bool FenetreRejeu::accepte(std::uint64_t compteur) const {
    if (compteur <= plancher) return false;
    if (compteur > haut) return true;
    const std::uint64_t d = haut - compteur;
    return d <= 63 && ((bits >> d) & 1) == 0;
}

// Bit d stands for haut minus d. With haut 100, noting 103 shifts the map by 3 and sets bit 0, so
// 100 is now bit 3. A jump beyond 63 restarts the map, because shifting a 64-bit value by 64 or
// more is undefined.
void FenetreRejeu::noter(std::uint64_t compteur) {
    if (compteur > haut) {
        const std::uint64_t d = compteur - haut;
        bits = d > 63 ? 1 : (bits << d) | 1;
        haut = compteur;
    } else if (haut - compteur <= 63) {
        bits |= std::uint64_t{1} << (haut - compteur);
    }
}

// Lays out header, ciphertext and tag in one buffer. The header stays readable, as the receiver
// needs the instance and counter to choose the key and nonce, but it is authenticated with the
// rest.
Octets sceller_wifi(const Cle32& cle, const IdentifiantGroupe& groupe, const IdentifiantEmetteur& instance,
                    std::uint64_t compteur, std::span<const std::uint8_t> clair) {
    Octets d(magie, magie + 4);
    d.insert(d.end(), groupe.begin(), groupe.end());
    d.insert(d.end(), instance.begin(), instance.end());
    for (int i = 7; i >= 0; --i) d.push_back(static_cast<std::uint8_t>(compteur >> (8 * i)));
    d.insert(d.end(), clair.begin(), clair.end());
    // The room for the tag must be added before the spans are taken, because a later resize could
    // move the buffer from under them.
    d.resize(d.size() + chiffrement::taille_etiquette);
    const std::span<std::uint8_t> tout(d);
    const auto n = nonce(tout.first(taille_entete_wifi));
    chiffrement::sceller_aes_gcm(cle, n, tout.first(taille_entete_wifi),
                                 tout.subspan(taille_entete_wifi, clair.size()),
                                 tout.last<chiffrement::taille_etiquette>());
    return d;
}

void fermer_wifi_local(LienWifi& lien) { fermer(lien); }

// Brings the link in line with the switch, the key and the node number, and returns the messages a
// closure left without a receipt. Meant to be called repeatedly: an open link with nothing changed
// costs only the periodic look at the key.
std::vector<EnvoiSuivi> ouvrir_wifi_local(LienWifi& lien, std::uint64_t maintenant, std::optional<std::uint32_t> noeud,
                                          std::string_view indicatif) {
    const auto rendre = [&] { return std::exchange(lien.rendus, {}); };
    if (!lien.regard_cle_ms || ecart(maintenant, *lien.regard_cle_ms) >= regard_cle_ms) {
        lien.regard_cle_ms = maintenant;
        std::optional<Octets> cle = lien.source_cle ? lien.source_cle() : std::nullopt;
        // A changed or vanished key closes the link. Clearing tentative_ms lets the new key be
        // tried in this same call instead of after the retry delay.
        if (cle != lien.cle_groupe) {
            lien.cle_groupe = std::move(cle);
            fermer(lien);
            lien.tentative_ms.reset();
        }
    }
    const bool actif = lien.interrupteur && lien.interrupteur();
    if (!actif || !lien.cle_groupe || !noeud) {
        fermer(lien);
        lien.erreur.reset();
        lien.tentative_ms.reset();
        return rendre();
    }
    if (lien.ouvert) {
        if (lien.ouvert->noeud != *noeud || lien.ouvert->indicatif != indicatif) {
            lien.ouvert->noeud = *noeud;
            lien.ouvert->indicatif = std::string(indicatif);
            // Makes the next turn announce the new name or number without waiting for the period.
            lien.ouvert->annonce_ms.reset();
        }
        return rendre();
    }
    // After a failed opening, waits tentative_ms before trying the port again; lien.erreur keeps
    // its message meanwhile.
    if (lien.tentative_ms && ecart(maintenant, *lien.tentative_ms) < tentative_ms) return rendre();
    lien.tentative_ms = maintenant;
    try {
        // The link is built in a local object and moved into lien.ouvert only when every step has
        // succeeded. A throw on the way closes nothing by hand and leaves lien.ouvert empty, with
        // the reason in lien.erreur.
        LienOuvert o;
        o.socket = reseau::ouvrir_port_udp(reseau::adresse_service(lien.reseau, lien.reseau.port_wifi));
        o.destinations = reseau::destinations_service(lien.reseau, lien.reseau.port_wifi);
        if (lien.cle_groupe->size() < 16) throw Erreur("Clé du groupe trop courte pour le Wi-Fi.");
        for (const AdresseSocket& d : o.destinations)
            if (!destination_locale(d)) throw Erreur(d.texte() + " n'est pas une adresse du réseau local.");
        tirer(lien, o.instance);
        o.groupe = reseau::identifiant_groupe_wifi(*lien.cle_groupe);
        o.cle_propre = reseau::deriver_cle_wifi(*lien.cle_groupe, o.instance);
        std::array<std::uint8_t, 4> a{};
        tirer(lien, a);
        std::uint32_t premier = 0;
        std::memcpy(&premier, a.data(), 4);
        // Number 0 means "no receipt wanted" in a Remise frame, so the sequence must not start
        // there.
        o.compteur_accuses = premier == 0 ? 1 : premier;
        o.cle_groupe = *lien.cle_groupe;
        o.noeud = *noeud;
        o.indicatif = std::string(indicatif);
        lien.ouvert = std::move(o);
        lien.erreur.reset();
    } catch (const Erreur& e) {
        lien.erreur = texte_erreur(e);
    }
    return rendre();
}

// Needs an open link. A failed send is recorded in erreur_trafic and not thrown, so a loop over
// several destinations goes on; the next successful send clears it.
void sceller_datagramme_wifi(LienWifi& lien, const AdresseSocket& destination, std::span<const std::uint8_t> clair) {
    LienOuvert& o = *lien.ouvert;
    if (!destination_locale(destination)) {
        ++o.compteurs.non_locales;
        return;
    }
    // The counter rises before each sealing and stays risen even if sending fails, so no nonce is
    // used twice under cle_propre.
    const Octets d = sceller_wifi(o.cle_propre, o.groupe, o.instance, ++o.compteur, clair);
    try {
        reseau::envoyer_datagramme(o.socket.fd(), destination, d);
        o.erreur_trafic.reset();
    } catch (const Erreur& e) {
        o.erreur_trafic = texte_erreur(e);
    }
}

void envoyer_trame_wifi(LienWifi& lien, const AdresseSocket& destination, const TrameWifi& trame) {
    LienOuvert& o = *lien.ouvert;
    const Octets encodage = reseau::encoder_trame_wifi(trame);
    if (encodage.size() <= trame_entiere_max) {
        sceller_datagramme_wifi(lien, destination, clair_de(o.noeud, encodage));
        return;
    }
    // Rounds up: with pieces of 1000 bytes, a frame of 2500 gives (2500 + 999) / 1000 = 3, the
    // last holding 500.
    const std::size_t k = (encodage.size() + taille_morceau - 1) / taille_morceau;
    if (k > morceaux_max) {
        o.erreur_trafic = "trame Wi-Fi de " + std::to_string(encodage.size()) + " octets, trop longue";
        return;
    }
    // One number for all the pieces ties them together at the receiver. Each piece is sealed as a
    // datagram of its own with its own counter.
    const std::uint16_t id = ++o.compteur_morceaux;
    for (std::size_t i = 0; i < k; ++i) {
        const std::size_t debut = i * taille_morceau;
        const std::size_t fin = std::min(debut + taille_morceau, encodage.size());
        const reseau::TrameNumeros m{id, static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(k),
                                     Octets(encodage.begin() + static_cast<std::ptrdiff_t>(debut),
                                            encodage.begin() + static_cast<std::ptrdiff_t>(fin))};
        sceller_datagramme_wifi(lien, destination, clair_de(o.noeud, reseau::encoder_trame_wifi(m)));
    }
}

// Returns the receipt number to follow, or nothing when none was asked for. A message to everyone
// goes separately to each present terminal and is never acknowledged, even if accuse is true. A
// private one throws Erreur when its terminal is absent.
std::optional<std::uint32_t> envoyer_message_wifi(LienWifi& lien, std::uint32_t destination, const MessageAir& message,
                                                  bool accuse, std::uint64_t maintenant) {
    LienOuvert& o = *lien.ouvert;
    const Octets encodage = encoder_message_radio(message);
    if (destination == noeud_tous) {
        for (const auto& [n, t] : o.terminaux)
            if (present(t, maintenant) && t.adresse)
                envoyer_trame_wifi(lien, *t.adresse, reseau::Remise{0, noeud_tous, encodage});
        return std::nullopt;
    }
    const auto it = o.terminaux.find(destination);
    if (it == o.terminaux.end() || !present(it->second, maintenant) || !it->second.adresse) {
        char texte[64];
        std::snprintf(texte, sizeof texte, "terminal !%08x non joignable par le Wi-Fi", destination);
        throw Erreur(texte);
    }
    std::uint32_t id = 0;
    if (accuse) {
        // Wraps past the top while skipping 0: 0xFFFFFFFF is followed by 1.
        id = o.compteur_accuses == 0 || o.compteur_accuses == 0xFFFFFFFF ? 1 : o.compteur_accuses + 1;
        o.compteur_accuses = id;
    }
    const reseau::Remise trame{id, destination, encodage};
    envoyer_trame_wifi(lien, *it->second.adresse, trame);
    if (id == 0) return std::nullopt;
    // The whole frame is kept so that a resend carries the same number, by which the receiver
    // recognises the repeat. The count starts at 1 for the sending just made.
    o.accuses[id] = AccuseAttendu{trame, destination, 1, maintenant + relance_ms};
    return id;
}

void envoyer_defi_wifi(LienWifi& lien, const IdentifiantEmetteur& instance, std::uint64_t maintenant) {
    LienOuvert& o = *lien.ouvert;
    const auto it = o.emetteurs.find(cle_instance(instance));
    if (it == o.emetteurs.end()) return;
    EmetteurWifi& e = it->second;
    // One challenge at most per defi_ms and instance, since each frame from an unverified sender
    // leads here.
    if (e.defi_envoye && ecart(maintenant, e.defi_ms) < defi_ms) return;
    // The same bytes are reused for each repeat, so an answer to an earlier, delayed challenge
    // still counts.
    if (!e.defi) {
        std::array<std::uint8_t, 16> octets{};
        try {
            tirer(lien, octets);
        } catch (const Erreur& erreur) {
            o.erreur_trafic = texte_erreur(erreur);
            return;
        }
        e.defi = octets;
    }
    e.defi_envoye = true;
    e.defi_ms = maintenant;
    envoyer_trame_wifi(lien, e.adresse, reseau::Echo{Octets(e.defi->begin(), e.defi->end())});
}

// Handles one authenticated frame. The challenge and its answer are taken from any sender;
// everything else waits until the instance has returned our challenge, which shows that it is live
// and not an old recording.
void traiter_trame_wifi(LienWifi& lien, const IdentifiantEmetteur& instance, std::uint32_t noeud,
                        const AdresseSocket& source, std::uint64_t compteur, const TrameWifi& trame,
                        std::uint64_t maintenant, StatutPoste& statut) {
    LienOuvert& o = *lien.ouvert;
    const auto it = o.emetteurs.find(cle_instance(instance));
    EmetteurWifi* e = it == o.emetteurs.end() ? nullptr : &it->second;
    const bool verifie = e && e->verifie;
    if (const auto* d = std::get_if<reseau::Echo>(&trame)) {
        // Answered even for an unverified sender: both sides start unverified, and if each waited
        // for the other neither would ever pass.
        envoyer_trame_wifi(lien, source, reseau::EchoRetour{d->octets});
        if (!verifie) envoyer_defi_wifi(lien, instance, maintenant);
        return;
    }
    if (const auto* r = std::get_if<reseau::EchoRetour>(&trame)) {
        if (e && !e->verifie && e->defi && r->octets.size() == 16 &&
            egal_temps_constant(r->octets, std::span<const std::uint8_t>(*e->defi))) {
            e->verifie = true;
            // Raises the floor to the counter of the answer: if that is 7, a datagram with counter
            // 5 arriving later is refused even though it was never seen.
            e->fenetre.plancher = compteur;
            envoyer_annonce(lien, source, statut);
        }
        return;
    }
    // The frame itself is dropped, not kept for later; it has to be sent again once the challenge
    // is answered.
    if (!verifie) {
        envoyer_defi_wifi(lien, instance, maintenant);
        return;
    }
    if (const auto* a = std::get_if<reseau::Presence>(&trame)) {
        traiter_annonce_wifi(lien, instance, noeud, source, *a, maintenant, statut);
    } else if (const auto* r = std::get_if<reseau::Remise>(&trame)) {
        if (r->numero != 0) {
            // The receipt goes out before the test for repeats. If our first receipt was lost the
            // sender repeats the message, and it must be acknowledged again without being queued
            // twice.
            envoyer_trame_wifi(lien, source, reseau::AccuseRemise{r->numero});
            auto& vus = e->accuses_recus;
            if (std::find(vus.begin(), vus.end(), r->numero) != vus.end()) return;
            // The memory is bounded: beyond accuses_retenus numbers the oldest is forgotten.
            if (vus.size() >= accuses_retenus) vus.pop_front();
            vus.push_back(r->numero);
        }
        try {
            o.evenements.push_back(MessageRecuWifi{noeud, r->vers, decoder_message_radio(r->message)});
        } catch (const Erreur&) {
            ++o.compteurs.malformees;
        }
    } else if (const auto* a = std::get_if<reseau::AccuseRemise>(&trame)) {
        const auto p = o.accuses.find(a->numero);
        // A receipt counts only from the node the message was sent to; one from another node
        // leaves the message waiting.
        if (p != o.accuses.end() && p->second.destination == noeud) {
            o.accuses.erase(p);
            o.evenements.push_back(RemisWifi{a->numero});
        }
    } else if (const auto* s = std::get_if<reseau::SommaireObjets>(&trame)) {
        repondre_sommaire_objets(lien, source, *s, statut);
    } else if (const auto* ob = std::get_if<reseau::Objets>(&trame)) {
        o.evenements.push_back(ObjetsRecusWifi{noeud, ob->objets});
        // Having received content probably changes our fingerprint, so the next announcement comes
        // after annonce_hative_ms instead of the usual period.
        o.annonce_hative = true;
    } else if (const auto* sm = std::get_if<reseau::SommaireMessages>(&trame)) {
        repondre_sommaire_messages(lien, source, *sm, statut);
    } else if (const auto* ms = std::get_if<reseau::Messages>(&trame)) {
        o.evenements.push_back(MessagesRecusWifi{noeud, ms->messages});
        o.annonce_hative = true;
    } else if (const auto* p = std::get_if<reseau::Terminaux>(&trame)) {
        o.evenements.push_back(PositionsRecuesWifi{noeud, p->terminaux});
    } else if (const auto* m = std::get_if<reseau::TrameNumeros>(&trame)) {
        recevoir_morceau(lien, *e, noeud, source, compteur, *m, maintenant, statut);
    }
}

// Checks run from cheap to costly: source, size and magic, group, replay window, and only then
// decryption. Each refusal is counted by cause, except our own datagrams, which come back through
// broadcast and are ignored silently.
void traiter_datagramme_wifi(LienWifi& lien, std::span<const std::uint8_t> d, const AdresseSocket& source,
                             StatutPoste& statut, std::uint64_t maintenant) {
    LienOuvert& o = *lien.ouvert;
    CompteursWifi& c = o.compteurs;
    // A datagram never comes from the broadcast address: only local peers.
    if (!reseau::adresse_locale(source)) {
        ++c.non_locales;
        return;
    }
    // The size test must come first, as the fixed offsets and the header and tag lengths used
    // below rely on it.
    if (d.size() < taille_min_datagramme_wifi || !std::equal(magie, magie + 4, d.begin())) {
        ++c.malformees;
        return;
    }
    if (!std::equal(o.groupe.begin(), o.groupe.end(), d.begin() + 4)) {
        ++c.autre_groupe;
        return;
    }
    IdentifiantEmetteur instance{};
    std::copy(d.begin() + 12, d.begin() + 28, instance.begin());
    if (instance == o.instance) return;
    std::uint64_t compteur = 0;
    // Reads the counter with the highest byte first, as sceller_wifi wrote it: bytes ending in 1,
    // 2 give 258.
    for (std::size_t i = 28; i < 36; ++i) compteur = (compteur << 8) | d[i];
    const std::string cle = cle_instance(instance);
    auto it = o.emetteurs.find(cle);
    if (it != o.emetteurs.end() && !it->second.fenetre.accepte(compteur)) {
        ++c.rejeux;
        return;
    }
    // The key of a known sender is kept with it; an unknown instance costs one derivation, and is
    // stored only after its datagram has been authenticated.
    const Cle32 ouverture = it != o.emetteurs.end() ? it->second.cle : reseau::deriver_cle_wifi(o.cle_groupe, instance);
    Octets corps(d.begin() + taille_entete_wifi, d.end() - chiffrement::taille_etiquette);
    const auto n = nonce(d.first(taille_entete_wifi));
    if (!chiffrement::ouvrir_aes_gcm(ouverture, n, d.first(taille_entete_wifi), corps,
                                     d.last<chiffrement::taille_etiquette>()) ||
        corps.size() < 4) {
        ++c.malformees;
        return;
    }
    LecteurOctets lecteur(corps);
    const std::uint32_t noeud = lire_u32(lecteur);
    TrameWifi trame;
    try {
        trame = reseau::decoder_trame_wifi(std::span<const std::uint8_t>(corps).subspan(4));
    } catch (const Erreur&) {
        ++c.malformees;
        return;
    }
    // A sender instance speaks for the node of its first frame only.
    if (it != o.emetteurs.end() && it->second.noeud != noeud) {
        ++c.malformees;
        return;
    }
    ++c.acceptees;
    if (it == o.emetteurs.end()) {
        // When the table is full, the sender heard from longest ago gives up its place. If it
        // returns it is unknown again and must answer a new challenge.
        if (o.emetteurs.size() >= emetteurs_max) {
            const auto vieux = std::min_element(o.emetteurs.begin(), o.emetteurs.end(), [](const auto& a, const auto& b) {
                return a.second.entendu_ms < b.second.entendu_ms;
            });
            o.emetteurs.erase(vieux);
        }
        EmetteurWifi nouveau;
        nouveau.instance = instance;
        nouveau.cle = ouverture;
        nouveau.noeud = noeud;
        it = o.emetteurs.emplace(cle, std::move(nouveau)).first;
    }
    // Noted only after authentication: a forged header with a huge counter would otherwise push
    // the window past the genuine datagrams.
    it->second.fenetre.noter(compteur);
    it->second.adresse = source;
    it->second.entendu_ms = maintenant;
    traiter_trame_wifi(lien, instance, noeud, source, compteur, trame, maintenant, statut);
}

// Tries the Wi-Fi road and returns true when the radio module must carry the message, either
// instead or as well. The record's state is written only when suivi is set, and left alone
// whenever the answer is true.
bool envoyer_par_wifi(LienWifi& lien, StatutPoste& statut, bool suivi, std::uint64_t id, std::uint32_t destination,
                      const MessageAir& message, std::uint64_t maintenant) {
    if (!lien.ouvert) {
        if (lien.avec_module) return true;
        if (suivi) noter_etat_message(statut, id, "non-emis", poste::wifi_hors_service);
        return false;
    }
    LienOuvert& o = *lien.ouvert;
    if (destination != noeud_tous) {
        const auto t = o.terminaux.find(destination);
        if (t != o.terminaux.end() && present(t->second, maintenant)) {
            try {
                const auto accuse = envoyer_message_wifi(lien, destination, message, suivi, maintenant);
                if (accuse) {
                    // Keeps the message under its receipt number, so that it can go to the radio
                    // if the resends fail or the link closes.
                    lien.suivis[*accuse] = EnvoiSuivi{id, destination, message};
                    noter_etat_message(statut, id, "emis", std::nullopt);
                }
                return false;
            } catch (const Erreur&) {
            }
        }
        if (lien.avec_module) return true;
        if (suivi) noter_etat_message(statut, id, "non-remis", "hors de portée du Wi-Fi local, et pas de module radio");
        return false;
    }
    envoyer_message_wifi(lien, noeud_tous, message, false, maintenant);
    // With a module, Wi-Fi alone is enough only when every known contact marked pelmun is present
    // on the link. With contacts 3 and 4 and only 3 present, the answer is true and radio is used
    // too.
    if (lien.avec_module) {
        // An SOS goes out on both roads, whoever is present.
        if (std::holds_alternative<Sos>(message)) return true;
        bool un_pair = false;
        for (const auto& [n, c] : statut.contacts) {
            if (!c.pelmun || n == o.noeud) continue;
            un_pair = true;
            const auto t = o.terminaux.find(n);
            if (t == o.terminaux.end() || !present(t->second, maintenant)) return true;
        }
        // With no such contact known, presence proves nothing, so the radio is used.
        if (!un_pair) return true;
    }
    if (suivi) noter_etat_message(statut, id, "emis", std::nullopt);
    // Reached only when the radio is not needed, so the object no longer waits to be broadcast.
    if (const auto* objet = std::get_if<ObjetPartage>(&message)) {
        const auto r = statut.registre.find(objet->id);
        if (r != statut.registre.end()) r->second.a_diffuser = false;
    }
    return false;
}

// Does one turn in a set order: receipts are read before deadlines are checked, so one that has
// just arrived prevents a resend, and events are applied last, so failures found in this turn take
// effect in it.
ResultatTourWifi traiter_wifi_local(LienWifi& lien, StatutPoste& statut, std::optional<std::uint32_t> noeud,
                                    std::uint64_t maintenant) {
    if (!lien.ouvert || !noeud) return {};
    LienOuvert& o = *lien.ouvert;
    // The fingerprints are computed again at most once per turn; statut stays unchanged while the
    // frames are handled, so one value serves them all.
    o.empreintes_valides = false;

    std::vector<reseau::Datagramme> arrives;
    try {
        arrives = reseau::recevoir_datagramme(o.socket.fd());
    } catch (const Erreur& e) {
        o.erreur_trafic = texte_erreur(e);
    }
    for (const reseau::Datagramme& d : arrives) traiter_datagramme_wifi(lien, d.octets, d.source, statut, maintenant);

    // Due numbers are gathered first because the next loop erases from the same map.
    std::vector<std::uint32_t> dus;
    for (const auto& [id, a] : o.accuses)
        if (a.echeance_ms <= maintenant) dus.push_back(id);
    for (const std::uint32_t id : dus) {
        AccuseAttendu& a = o.accuses.at(id);
        const auto t = o.terminaux.find(a.destination);
        // tentatives counts the sendings already made, the first included. With envois_max at 3 it
        // resends at 1 and 2 and gives up at 3. An absent terminal ends the wait at the first
        // deadline.
        if (t != o.terminaux.end() && t->second.adresse && present(t->second, maintenant) && a.tentatives <= envois_max - 1) {
            envoyer_trame_wifi(lien, *t->second.adresse, a.trame);
            ++a.tentatives;
            a.echeance_ms = maintenant + relance_ms;
        } else {
            o.accuses.erase(id);
            o.evenements.push_back(NonRemisWifi{id});
        }
    }

    const std::uint64_t periode = o.annonce_hative ? annonce_hative_ms : annonce_ms;
    if (!o.annonce_ms || ecart(maintenant, *o.annonce_ms) >= periode) {
        o.annonce_ms = maintenant;
        o.annonce_hative = false;
        // Lists the addresses already served, so that a terminal at one of the configured
        // destinations is not sent the same announcement twice. Other present terminals are
        // reached directly, which helps where broadcast does not get through.
        std::vector<AdresseSocket> faites = o.destinations;
        for (const AdresseSocket& d : o.destinations) envoyer_annonce(lien, d, statut);
        for (const auto& paire : o.terminaux) {
            const std::optional<AdresseSocket>& vers = paire.second.adresse;
            if (!vers || !present(paire.second, maintenant)) continue;
            if (std::any_of(faites.begin(), faites.end(), [&](const auto& f) { return meme_adresse(f, *vers); }))
                continue;
            faites.push_back(*vers);
            envoyer_annonce(lien, *vers, statut);
        }
    }

    // Forgetting comes later in the turn than resending and announcing, and uses separate ages: a
    // terminal, the sender instance behind it and its incomplete pieces each expire on their own.
    std::erase_if(o.terminaux, [&](const auto& p) { return ecart(maintenant, p.second.vu_ms) >= oubli_terminal_ms; });
    std::erase_if(o.emetteurs, [&](const auto& p) { return ecart(maintenant, p.second.entendu_ms) >= oubli_emetteur_ms; });
    for (auto& [k, e] : o.emetteurs)
        std::erase_if(e.morceaux, [&](const auto& p) { return ecart(maintenant, p.second.cree_ms) >= oubli_morceaux_ms; });
    ResultatTourWifi resultat;
    appliquer_evenements_wifi(lien, statut, *noeud, maintenant, resultat);
    return resultat;
}

std::vector<std::uint32_t> terminaux_presents(const LienWifi& lien, std::uint64_t maintenant) {
    std::vector<std::uint32_t> noeuds;
    if (!lien.ouvert) return noeuds;
    for (const auto& [n, t] : lien.ouvert->terminaux)
        if (present(t, maintenant)) noeuds.push_back(n);
    return noeuds;
}

bool terminal_present_parmi(const LienWifi& lien, const std::map<std::uint32_t, std::vector<std::uint16_t>>& noeuds,
                            std::uint64_t maintenant) {
    if (!lien.ouvert) return false;
    for (const auto& [n, v] : noeuds) {
        const auto t = lien.ouvert->terminaux.find(n);
        if (t != lien.ouvert->terminaux.end() && present(t->second, maintenant)) return true;
    }
    return false;
}

// Rebuilds the displayed Wi-Fi state from nothing and compares it with the stored one, so the
// caller learns whether something really changed. It includes vu_le_ms, so a fresh announcement
// alone counts as a change.
bool actualiser_etat_wifi(LienWifi& lien, StatutPoste& statut, std::uint64_t maintenant) {
    EtatWifiLocal e;
    e.actif = lien.interrupteur && lien.interrupteur();
    e.en_service = lien.ouvert.has_value();
    e.groupe = lien.cle_groupe.has_value();
    e.port = lien.ouvert ? reseau::adresse_liee(lien.ouvert->socket.fd()).port() : lien.reseau.port_wifi;
    // The reason for a failed opening comes before a sending or receiving error, which exists only
    // while the link is open.
    e.erreur = lien.erreur ? lien.erreur : (lien.ouvert ? lien.ouvert->erreur_trafic : std::nullopt);
    if (lien.ouvert) {
        const auto [objets, messages] = empreintes_partage_wifi(lien, statut);
        for (const auto& [n, t] : lien.ouvert->terminaux) {
            if (!present(t, maintenant)) continue;
            radio::TerminalWifi vu;
            vu.noeud = n;
            vu.indicatif = t.indicatif;
            if (t.adresse) {
                vu.adresse = t.adresse->ip();
                vu.port = t.adresse->port();
            }
            vu.vu_le_ms = t.vu_ms;
            // Up to date means that the terminal's last announced fingerprints both equal ours.
            vu.a_jour = t.objets == objets && t.messages == messages;
            e.terminaux.push_back(std::move(vu));
        }
    }
    if (e == statut.wifi) return false;
    statut.wifi = std::move(e);
    return true;
}

// Needs an open link. The cached pair is reused until traiter_wifi_local clears
// empreintes_valides, which spares hashing all objects and messages for each announcement sent.
std::pair<std::uint64_t, std::uint64_t> empreintes_partage_wifi(LienWifi& lien, const StatutPoste& statut) {
    LienOuvert& o = *lien.ouvert;
    if (!o.empreintes_valides) {
        o.empreinte_objets = reseau::empreinte_objets_partages(entrees_objets(statut));
        o.empreinte_messages = reseau::empreinte_messages_partages(empreintes_partageables(statut, o.noeud));
        o.empreintes_valides = true;
    }
    return {o.empreinte_objets, o.empreinte_messages};
}

// Picks the messages to everyone that may be shared as history. Those waiting or never sent are
// left out, as are records that cannot be turned back into a radio message.
std::vector<MessageDate> messages_partageables(const std::vector<MessageRadio>& messages, std::uint32_t noeud) {
    std::vector<MessageDate> pris;
    for (const MessageRadio& m : messages) {
        if (m.vers != noeud_tous || m.etat == "en-attente" || m.etat == "non-emis") continue;
        auto air = poste::message_air_du_message(m);
        if (!air) continue;
        // Messages written here carry node 0 in the record and go out under our own number, so
        // that each terminal names the same sender.
        pris.push_back({m.de != 0 || m.etat == "recu" ? m.de : noeud, m.le_ms, std::move(*air)});
    }
    // Removes from the front and keeps the last entries, which are the newest as long as the list
    // is in ascending time: with a limit of 3, five messages lose the first two.
    if (pris.size() > messages_partageables_max)
        pris.erase(pris.begin(), pris.end() - static_cast<std::ptrdiff_t>(messages_partageables_max));
    return pris;
}

}  // namespace tarvik::radio::wifi
