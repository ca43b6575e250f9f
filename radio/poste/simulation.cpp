/*
 * Plays the station's radio module and a base in memory, so that the ordinary station loop runs
 * against them. AirSimule is the state they share: for each registered node, a queue of chunks in
 * flight and a queue of module reports. What the loop writes is decoded by LienSimule and dropped
 * into the other nodes' queues. The loop's next read then drives the base, which receives, answers
 * and sends, before the station's own queues are emptied and encoded as FromRadio messages. Nodes
 * must be registered before anything is sent to them, and the air must outlive the modules, which
 * point to it.
 */
#include "radio/poste/simulation.h"

#include "radio/meshtastic/proto.h"
#include "radio/poste/instances_poste.h"
#include "radio/poste/tenue_poste.h"
#include "radio/temps_antenne.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

namespace tarvik::radio::poste {

namespace mt = meshtastic;

namespace {

constexpr double base_nord_deg = 0.012;
constexpr double base_est_deg = 0.018;
constexpr double base_latitude_seule = 48.853;
constexpr double base_longitude_seule = 2.3499;
constexpr double eau_sud_deg = 0.004;
constexpr double eau_est_deg = 0.003;
constexpr std::uint8_t batterie_base = 58;
constexpr std::uint8_t batterie_station = 76;
constexpr float tension_station_v = 3.95f;
constexpr std::uint8_t code_restez_sur_place = 10;
constexpr std::uint32_t erreur_hors_portee = 5;

// Decides two things in emettre_simule: these messages still leave a licensed module, and
// peut_emettre is told that they have priority.
bool prioritaire_simule(const MessageAir& message) {
    const GenreMessage g = genre_message(message);
    return g == GenreMessage::statut || g == GenreMessage::sos;
}

std::string bien_recu(const std::string& texte) { return "Bien reçu : « " + texte + " »"; }

// ---- FromRadio, as a module writes it.

Octets sous_champ(std::uint32_t numero, const Octets& contenu) {
    // Wraps already encoded bytes as one length-delimited field. Nested messages are built from
    // the inside out with it.
    Octets o;
    mt::ecrire_champ_proto(o, numero, contenu);
    return o;
}

// Builds three layers: the data (port, payload, request id) goes into a packet (sender,
// destination, SNR), which becomes field 2 of FromRadio. An empty payload, a request id of 0 and a
// missing SNR are left out, which protobuf reads as absent.
Octets depuis_radio_paquet(std::uint32_t de, std::uint32_t vers, std::uint32_t port, const Octets& charge,
                           std::uint32_t request_id, std::optional<float> snr) {
    Octets donnees;
    mt::ecrire_champ_varint(donnees, 1, port);
    if (!charge.empty()) mt::ecrire_champ_proto(donnees, 2, charge);
    if (request_id) mt::ecrire_champ_fixe32(donnees, 6, request_id);
    Octets paquet;
    mt::ecrire_champ_fixe32(paquet, 1, de);
    mt::ecrire_champ_fixe32(paquet, 2, vers);
    mt::ecrire_champ_proto(paquet, 4, donnees);
    // Protobuf carries a float as its 32 raw bits; a numeric cast would turn 6.5 into the integer
    // 6.
    if (snr) mt::ecrire_champ_fixe32(paquet, 8, std::bit_cast<std::uint32_t>(*snr));
    return sous_champ(2, paquet);
}

Octets depuis_radio(std::uint32_t station, const EvenementSimule& evenement) {
    return std::visit(
        [&](const auto& e) -> Octets {
            using T = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<T, RoutageSimule>) {
                Octets routage;
                mt::ecrire_champ_varint(routage, 3, e.erreur);
                // A delivery report goes from the station to itself, and request_id names the
                // packet it is about.
                return depuis_radio_paquet(station, station, mt::port_routage, routage, e.paquet, std::nullopt);
            } else if constexpr (std::is_same_v<T, CanalSimule>) {
                Octets reglages;
                if (!e.reglages.cle.empty()) mt::ecrire_champ_proto(reglages, 2, e.reglages.cle);
                if (!e.reglages.nom.empty())
                    mt::ecrire_champ_proto(reglages, 3,
                                           std::span(reinterpret_cast<const std::uint8_t*>(e.reglages.nom.data()),
                                                     e.reglages.nom.size()));
                Octets canal;
                mt::ecrire_champ_varint(canal, 1, 0);
                mt::ecrire_champ_proto(canal, 2, reglages);
                mt::ecrire_champ_varint(canal, 3, 1);  // primary
                return sous_champ(10, canal);
            } else if constexpr (std::is_same_v<T, LoraSimulee>) {
                Octets lora;
                mt::ecrire_champ_varint(lora, 1, e.use_preset ? 1 : 0);
                mt::ecrire_champ_varint(lora, 2, e.preset);
                mt::ecrire_champ_varint(lora, 7, e.region);
                // Two wrappers: the LoRa settings are field 6 of Config, itself field 5 of
                // FromRadio.
                return sous_champ(5, sous_champ(6, lora));
            } else if constexpr (std::is_same_v<T, LicenceSimulee>) {
                Octets utilisateur;
                mt::ecrire_champ_varint(utilisateur, 6, e.licencie ? 1 : 0);
                Octets info;
                mt::ecrire_champ_varint(info, 1, station);
                mt::ecrire_champ_proto(info, 2, utilisateur);
                return sous_champ(4, info);
            } else {
                // Telemetry rather than a NodeInfo, which would also restate the licensed flag.
                Octets mesures;
                // Meshtastic reports external power as a level above 100, hence 101. A battery
                // with an unknown level leaves the field out, since 0 would read as empty.
                if (e.secteur) mt::ecrire_champ_varint(mesures, 1, 101);
                else if (e.niveau_connu) mt::ecrire_champ_varint(mesures, 1, e.niveau);
                if (e.tension) mt::ecrire_champ_fixe32(mesures, 2, std::bit_cast<std::uint32_t>(*e.tension));
                Octets telemetrie;
                if (e.temps) mt::ecrire_champ_fixe32(telemetrie, 1, e.temps);
                mt::ecrire_champ_proto(telemetrie, 2, mesures);
                return depuis_radio_paquet(e.noeud, station, mt::port_telemetrie, telemetrie, 0, std::nullopt);
            }
        },
        evenement);
}

Octets mon_noeud_simule(std::uint32_t noeud) {
    Octets info;
    mt::ecrire_champ_varint(info, 1, noeud);
    return sous_champ(3, info);
}

Octets configuration_finie_simulee() {
    Octets o;
    mt::ecrire_champ_varint(o, 7, 1);
    return o;
}

// The station's module: the packets the loop writes go on the air.
class LienSimule final : public LienModule {
public:
    explicit LienSimule(ModuleSimule& module) : module_(module) {}
    void ecrire_vers_radio(std::span<const std::uint8_t> message) override {
        mt::LecteurProto l{message};
        while (const auto c = mt::lire_champ_proto(l)) {
            if (c->numero != 1 || c->type != mt::TypeFil::octets) continue;  // heartbeats and the like
            // ToRadio carries its packet in field 1 and FromRadio in field 2, but the packet
            // itself has the same format. Wrapping it again under number 2 lets the FromRadio
            // decoder read it.
            const Octets paquet = sous_champ(2, Octets(c->octets.begin(), c->octets.end()));
            const mt::DepuisRadio lu = mt::decoder_depuis_radio(paquet);
            // Packets on other ports, admin ones included, have no effect here; settings reach the
            // simulated module through appliquer_reglage.
            if (const auto* p = std::get_if<mt::PaquetRadio>(&lu); p && p->portnum == mt::port_prive)
                diffuser_morceau(module_, p->to, p->id, p->payload);
        }
    }

private:
    ModuleSimule& module_;
};

class TransportSimule final : public TransportPoste {
public:
    TransportSimule(ModuleSimule& station, LiaisonSimulee& base, const Horloge& horloge)
        : station_(station), base_(base), horloge_(horloge), lien_(station) {}

    bool a_un_module() const override { return true; }
    bool air_partage() const override { return false; }
    LienModule& lien() override { return lien_; }
    void entretenir() override {}
    void appliquer_reglage(EtatReglageModule&, const ReglageModule& reglage, std::uint64_t) override {
        if (reglage.canal) regler_canal_simule(station_, reglage);
        else regler_lora_simule(station_, reglage.preset, reglage.us);
    }

    // The rest of the turn once the station has sent: the base hears and
    // answers, and the station takes what reached it and its reports.
    std::vector<Octets> lire_depuis_radio() override {
        // A clock before 1970 is held at 0: cast as it is, -1 would become the largest 64-bit
        // time.
        const std::uint64_t maintenant = static_cast<std::uint64_t>(std::max<std::int64_t>(horloge_.maintenant_ms(), 0));
        AirSimule& air = *station_.air;
        std::vector<Octets> sortie;
        // The first read has a fixed order: own node number, then the queued messages and reports,
        // then the end of configuration. The loop thus knows its node before it reads the
        // settings.
        if (!presente_) sortie.push_back(mon_noeud_simule(station_.noeud));
        // The base receives and queues its answers before it sends, and the station's queue is
        // emptied afterwards, so an answer can arrive in the same read as the message that caused
        // it.
        for (const MessageArrive& m : recevoir_simule(base_, maintenant)) repondre_base_simulee(base_, m, maintenant);
        emettre_simule(base_, maintenant);
        // Each direct chunk the base sends adds a report; without this the queue would grow for
        // the whole run.
        air.rapports[base_.module.noeud].clear();  // the base follows no delivery
        // Swapping in an empty queue takes the chunks out as they are read, so none is delivered
        // twice.
        for (const MorceauEnVol& m : std::exchange(air.receptions[station_.noeud], {}))
            sortie.push_back(depuis_radio_paquet(m.de, m.vers, mt::port_prive, m.charge, 0, m.snr));
        for (const EvenementSimule& e : std::exchange(air.rapports[station_.noeud], {}))
            sortie.push_back(depuis_radio(station_.noeud, e));
        if (!presente_) sortie.push_back(configuration_finie_simulee());
        presente_ = true;
        return sortie;
    }

private:
    ModuleSimule& station_;
    LiaisonSimulee& base_;
    const Horloge& horloge_;
    LienSimule lien_;
    bool presente_ = false;
};

bool dans_le_globe(double latitude, double longitude) {
    // NaN fails both comparisons and so counts as outside.
    return std::abs(latitude) <= 90 && std::abs(longitude) <= 180;
}

}  // namespace

// Creates the two queues that make a node reachable. Registering the same number again keeps what
// its queues hold, but the returned module starts its packet counter at 0.
ModuleSimule inscrire_noeud_simule(AirSimule& air, std::uint32_t noeud) {
    air.receptions.try_emplace(noeud);
    air.rapports.try_emplace(noeud);
    return ModuleSimule{&air, noeud, 0};
}

void deposer_reglages_simules(std::map<std::uint32_t, std::vector<EvenementSimule>>& rapports, std::uint32_t noeud,
                              const mt::ReglagesCanal& canal, const LoraSimulee& lora) {
    const auto it = rapports.find(noeud);
    // A node that was never registered has no one to read its reports: nothing is stored.
    if (it == rapports.end()) return;
    it->second.push_back(CanalSimule{canal});
    it->second.push_back(lora);
}

void regler_lora_simule(ModuleSimule& module, std::uint32_t preset, bool us) {
    if (module.air->licencies.contains(module.noeud)) throw erreur_mode_radioamateur();
    // The report is the whole effect. The station learns its new settings by reading it back, as
    // it would from a real module.
    if (const auto it = module.air->rapports.find(module.noeud); it != module.air->rapports.end())
        it->second.push_back(LoraSimulee{preset, code_region(us), true});
}

void regler_canal_simule(ModuleSimule& module, const ReglageModule& reglage) {
    if (module.air->licencies.contains(module.noeud)) throw erreur_mode_radioamateur();
    // Without a channel this would report an empty one, so the transport calls regler_lora_simule
    // for settings that carry none.
    deposer_reglages_simules(module.air->rapports, module.noeud, reglage.canal.value_or(mt::ReglagesCanal{}),
                             LoraSimulee{reglage.preset, code_region(reglage.us), true});
}

// Copies one chunk to the nodes that can hear it and returns whether there was at least one. A
// broadcast reaches all registered nodes but the sender; a direct chunk reaches its destination
// alone.
bool diffuser_morceau(ModuleSimule& module, std::uint32_t destination, std::uint32_t paquet, const Octets& charge) {
    AirSimule& air = *module.air;
    bool recu = false;
    for (auto& [noeud, enVol] : air.receptions) {
        if (noeud == module.noeud || (destination != noeud_tous && noeud != destination)) continue;
        enVol.push_back({charge, snr_simule, module.noeud, destination});
        recu = true;
    }
    // Only direct chunks are reported on. The error is 0 when the destination is registered;
    // otherwise it is erreur_hors_portee, with the same packet id.
    if (destination != noeud_tous)
        if (const auto it = air.rapports.find(module.noeud); it != air.rapports.end())
            it->second.push_back(RoutageSimule{paquet, recu ? 0 : erreur_hors_portee});
    return recu;
}

// Sends what the queue and the air time budget allow at this moment, and returns the messages sent
// with their packet ids.
std::vector<EnvoiSimule> emettre_simule(LiaisonSimulee& liaison, std::uint64_t maintenant_ms) {
    std::vector<EnvoiSimule> envoyes;
    ModuleSimule& module = liaison.module;
    // Each pass either removes its entry or leaves the loop. An entry left in place could be
    // handed back forever.
    while (const auto i = prochain_envoi(liaison.file, maintenant_ms)) {
        const EntreeEnvoi& entree = liaison.file.entree(*i);
        const bool prioritaire = prioritaire_simule(entree.message);
        if (!prioritaire && module.air->licencies.contains(module.noeud)) {
            // A licensed module transmits in the clear, so an ordinary message is set aside in
            // refuses instead of going out.
            liaison.refuses.push_back(liaison.file.retirer(*i));
            continue;
        }
        std::vector<Octets> morceaux;
        try {
            morceaux = fragmenter_message(encoder_message_radio(entree.message), liaison.compteur_morceaux);
        } catch (const Erreur&) {
            // A message that cannot be encoded or split will not do better later; it is dropped so
            // that those behind it can go.
            liaison.file.retirer(*i);
            continue;
        }
        double temps_ms = 0;
        // The chunks are added up first because a message goes out whole or not at all: three
        // chunks of 400 ms ask the budget for 1 200 ms.
        for (const Octets& m : morceaux) temps_ms += temps_antenne_trame_ms(m.size(), liaison.lora);
        // The entry stays in the queue for a later turn, and the loop stops rather than trying the
        // next one.
        if (!peut_emettre(liaison.budget, prioritaire, maintenant_ms, temps_ms)) break;

        // The entry is moved out of the queue here, so from now on the code reads envoi.entree and
        // no longer entree.
        EnvoiSimule envoi{liaison.file.retirer(*i), {}};
        // The chunks just made share one number; the next message gets another, which keeps their
        // chunks apart on reassembly.
        ++liaison.compteur_morceaux;
        for (const Octets& m : morceaux) {
            // Counted up before use, so the first id is 1. The same id goes into the delivery
            // report and into envoi.paquets.
            const std::uint32_t paquet = ++module.compteur_paquets;
            diffuser_morceau(module, envoi.entree.destination, paquet, m);
            envoi.paquets.push_back(paquet);
        }
        // Recorded once for the whole message, with the total that was checked against the budget.
        liaison.budget.emissions.push_back({maintenant_ms, temps_ms});
        envoyes.push_back(std::move(envoi));
    }
    return envoyes;
}

std::vector<MessageArrive> recevoir_simule(LiaisonSimulee& liaison, std::uint64_t maintenant_ms) {
    std::vector<MessageArrive> recus;
    for (const MorceauEnVol& m : std::exchange(liaison.module.air->receptions[liaison.module.noeud], {})) {
        try {
            const std::optional<Octets> complet = reassembler_morceau(liaison.reassemblage, m.de, m.charge, maintenant_ms);
            // Chunks of the message are still missing; those received wait in liaison.reassemblage
            // for a later call.
            if (!complet) continue;
            recus.push_back({m.de, m.vers, m.snr, false, decoder_message_radio(*complet)});
        } catch (const Erreur&) {
            // Counts chunks that cannot be reassembled as well as complete messages that cannot be
            // decoded, then goes on with the next chunk.
            ++liaison.illisibles;
        }
    }
    return recus;
}

// Only queues the answers; emettre_simule sends them, under the base's own budget.
void repondre_base_simulee(LiaisonSimulee& base, const MessageArrive& recu, std::uint64_t maintenant_ms) {
    // The answer takes the way the message came: a broadcast is answered to all, a direct message
    // to its sender.
    const std::uint32_t retour = recu.vers == noeud_tous ? noeud_tous : recu.de;
    const auto file = [&](std::uint32_t destination, MessageAir message) {
        remplacer_envoi(base.file, destination, std::move(message), maintenant_ms);
    };
    // The chain has no final branch, so message types not named here, such as positions, get no
    // answer.
    std::visit(
        [&](const auto& m) {
            using T = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<T, Statut>) {
                file(retour, Texte{"Statut noté : " + libelle_statut(m.code)});
            } else if constexpr (std::is_same_v<T, Sos>) {
                file(retour, Statut{code_restez_sur_place, std::nullopt});
            } else if constexpr (std::is_same_v<T, Texte>) {
                file(retour, Texte{bien_recu(m.texte)});
            } else if constexpr (std::is_same_v<T, Question>) {
                file(retour, Reponse{m.numero, 0, true, {},
                                     "Base simulée, sans assistant : votre question « " + m.texte +
                                         " » est bien arrivée."});
            } else if constexpr (std::is_same_v<T, TexteDirect>) {
                // A read receipt concerns the sender alone, so it goes to recu.de even when the
                // answer itself is broadcast.
                file(recu.de, AccuseLecture{{m.numero}});
                ++base.compteur_textes;
                file(retour, TexteDirect{base.compteur_textes, bien_recu(m.texte)});
            } else if constexpr (std::is_same_v<T, TexteGroupe>) {
                // This receipt goes to everyone, so it must name the sender along with the message
                // number.
                file(noeud_tous, AccuseReception{{EntreeAccuse{recu.de, {m.numero}}}});
                file(retour, Texte{bien_recu(m.texte)});
            }
        },
        recu.message);
}

std::uint32_t noeud_station_simulee(std::int64_t maintenant_ms) {
    if (maintenant_ms < 0) return 1;
    // Keeps the low 32 bits of the clock and sets the last one, so the number is never 0: 1 000
    // gives 1 001, unless that is reserved.
    std::uint32_t noeud = static_cast<std::uint32_t>(static_cast<std::uint64_t>(maintenant_ms) | 1);
    while (noeud_reserve(noeud)) noeud += 2;  // odd stays odd, and 0xFFFFFFFF wraps to 1
    return noeud;
}

// Puts the base a little north-east of the station and a water point near the base: a station at
// 48.000, 2.000 gives a base at 48.012, 2.018 and water at 48.008, 2.021. With no usable station
// position, the fixed one is taken.
PlaceBase placer_base_simulee(const std::optional<PositionPoste>& station) {
    PlaceBase p{base_latitude_seule, base_longitude_seule, 0, 0};
    if (station && std::isfinite(station->latitude) && std::isfinite(station->longitude)) {
        // Near a pole or the antimeridian the offset could leave the globe.
        p.latitude = std::clamp(station->latitude + base_nord_deg, -90.0, 90.0);
        p.longitude = station->longitude + base_est_deg;
        // Crossing the antimeridian continues on the other side: a station at 179.990 gives
        // 180.008, which becomes -179.992.
        if (p.longitude > 180) p.longitude -= 360;
        else if (p.longitude < -180) p.longitude += 360;
    }
    p.eau_latitude = p.latitude - eau_sud_deg;
    p.eau_longitude = p.longitude + eau_est_deg;
    // The water point is not wrapped like the base. With the base at 179.999 it would fall at
    // 180.002, so both coordinates go to 0 together.
    if (!dans_le_globe(p.eau_latitude, p.eau_longitude)) p.eau_latitude = p.eau_longitude = 0;
    return p;
}

void faire_tourner_poste_simulation(ContextePoste& contexte, RecepteurPoste& ordres, bool licencie) {
    const std::int64_t debut = contexte.horloge.maintenant_ms();
    const std::uint64_t maintenant = static_cast<std::uint64_t>(std::max<std::int64_t>(debut, 0));

    AirSimule air;
    // From here to the start of the loop, the station's settings and measures are only queued;
    // they reach the loop in its first read.
    ModuleSimule station = inscrire_noeud_simule(air, noeud_station_simulee(debut));
    // The key is one byte long, so planifier_reglage_auto does not take it for a key of the
    // module's own and may put the private channel in its place.
    deposer_reglages_simules(air.rapports, station.noeud, mt::ReglagesCanal{"", Octets{0x01}},
                             LoraSimulee{mt::preset_long_fast, code_region(contexte.us), true});
    if (licencie) air.licencies.insert(station.noeud);
    else air.licencies.erase(station.noeud);
    // Without this report the licensed flag would stay unknown and tenter_reglage_auto would keep
    // returning false.
    air.rapports[station.noeud].push_back(LicenceSimulee{licencie});
    air.rapports[station.noeud].push_back(
        MesuresSimulees{station.noeud, true, batterie_station, false, tension_station_v, 0});

    // Registered before the loop starts; otherwise the station's first direct chunk to the base
    // would be reported as out of range.
    LiaisonSimulee base{inscrire_noeud_simule(air, noeud_base_simulee)};
    base.budget = budget_antenne(false);
    try {
        base.lora = parametres_prereglage(contexte.prereglage);
    } catch (const Erreur&) {
        base.lora = parametres_prereglage("long-fast");  // as the loop falls back
    }

    const PlaceBase place =
        placer_base_simulee(contexte.position_du_poste ? contexte.position_du_poste() : std::nullopt);
    // The name, the position and the water point are queued now but leave during the loop's reads,
    // as the budget permits.
    remplacer_envoi(base.file, noeud_tous, Indicatif{"Base (simulée)"}, maintenant);
    PositionAir position;
    position.latitude = degres_en_air(place.latitude);
    position.longitude = degres_en_air(place.longitude);
    // Milliseconds become seconds, held at the 32-bit maximum instead of wrapping to an early
    // date.
    position.temps = static_cast<std::uint32_t>(std::min<std::uint64_t>(maintenant / 1000, 0xFFFFFFFF));
    position.batterie = batterie_base;
    remplacer_envoi(base.file, noeud_tous, Position{position}, maintenant);
    PointPartage source;
    source.genre = GenreObjet::spot;
    source.categorie = 1;  // eau
    source.latitude = degres_en_air(place.eau_latitude);
    source.longitude = degres_en_air(place.eau_longitude);
    source.nom = "Source (simulée)";
    source.notes = "Débit correct, à filtrer";
    source.acces = 1;  // pied
    source.texte1 = "Débit régulier";
    source.attributs = {"a-traiter"};
    // The object id has the base's node number in its upper 32 bits and 1 in the lower, which
    // keeps it apart from ids built on another node number.
    remplacer_envoi(base.file, noeud_tous,
                    ObjetPartage{(std::uint64_t{noeud_base_simulee} << 32) + 1, 1, noeud_base_simulee, source},
                    maintenant);

    // Holds references to station, base and the clock, so it is declared after them and destroyed
    // first.
    TransportSimule transport(station, base, contexte.horloge);
    faire_tourner_poste(contexte, transport, ordres);
}

}  // namespace tarvik::radio::poste
