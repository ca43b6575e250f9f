/*
 * Runs a station's radio link as one loop, from faire_tourner_poste until a stop order, a closed
 * order channel or an error. Each turn gathers orders, positions, sent messages and module events
 * into per-turn lists, then mettre_a_jour applies them to the shared StatutPoste under
 * ctx_.verrou; notifications and answers follow once the lock is released. Outgoing messages pass
 * from lot_ through the Wi-Fi link or into file_, so one queued in a turn goes on the air from
 * vider_file in a later one. At the end, urgent tracked messages still waiting are handed back.
 */
#include "radio/poste/boucle.h"

#include "moteur/commun/erreur.h"
#include "moteur/commun/texte.h"
#include "radio/fragments.h"
#include "radio/poste/batterie_module.h"
#include "radio/poste/fichiers_poste.h"
#include "radio/poste/tenue_poste.h"
#include "radio/temps_antenne.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace tarvik::radio::poste {

namespace mt = meshtastic;

std::vector<Octets> TransportSerie::lire_depuis_radio() {
    std::array<std::uint8_t, mt::lecture_port_max> bloc{};
    // A full read means more is waiting: read on at once.
    std::size_t n = 0;
    // A short read, or an empty one, ends the loop; when the data fills the last block exactly,
    // one more read is needed to find that out.
    do {
        n = port_.lire(bloc);
        tampon_.insert(tampon_.end(), bloc.begin(), bloc.begin() + static_cast<std::ptrdiff_t>(n));
    } while (n == bloc.size());
    return mt::couper_trames(tampon_);
}

namespace {

// The spacing between positions in economy mode, unless the configured interval is already longer
// (see demarrer).
constexpr std::uint64_t intervalle_economie_ms = 900'000;
constexpr std::uint64_t delai_mouvement_ms = 120'000;
constexpr double distance_mouvement_m = 250;
constexpr double diametre_terre_m = 12'742'017.6;
constexpr double degres_en_radians = 0.017453292519943295;
constexpr std::size_t indicatif_max_caracteres = 40;
// The module reports its transmit queue only in answer to what it is
// given: a report that said "full" must not hold the queue for ever.
constexpr std::uint64_t validite_etat_file_ms = 10'000;

constexpr const char* texte_wifi_seul =
    "parti par le Wi-Fi local seulement : module en mode radioamateur, canal radio en clair";

// These two genres skip the wait for the licence state in vider_file, are announced as urgent to
// the airtime budget, and are the ones rendre_suivis hands back.
bool prioritaire(GenreMessage genre) { return genre == GenreMessage::sos || genre == GenreMessage::statut; }

// Called for non-zero codes only, since 0 is an acknowledgement. Codes without a wording of their
// own get the general text.
std::string texte_routage(std::uint32_t code) {
    switch (code) {
        case 1: return "aucun chemin vers le destinataire";
        case 2: return "refusé par le destinataire";
        case 3:
        case 5:
        case 8: return "destinataire hors de portée";
        case 7: return "message trop grand";
        case 9: return "temps d'émission épuisé sur le module";
        default: return "échec de l'envoi";
    }
}

// The haversine formula; the constant is the Earth's diameter, so the usual factor of 2 is already
// in it. Rounding can push the root just above 1 for opposite points, and asin would then give
// NaN, hence the min.
double distance_m(double lat1, double lon1, double lat2, double lon2) {
    const double p1 = lat1 * degres_en_radians;
    const double p2 = lat2 * degres_en_radians;
    const double dp = (lat2 - lat1) * degres_en_radians;
    const double dl = (lon2 - lon1) * degres_en_radians;
    const double a = std::sin(dp / 2) * std::sin(dp / 2) + std::cos(p1) * std::cos(p2) * std::sin(dl / 2) * std::sin(dl / 2);
    return diametre_terre_m * std::asin(std::min(1.0, std::sqrt(a)));
}

// Blanks are trimmed first so that they do not use up the 40 characters.
std::string indicatif_recu(std::string_view texte) {
    return tronquer_avec_points(rogner_blancs(texte), indicatif_max_caracteres);
}

// A report's time in ms when it is known and already past, else now.
std::uint64_t temps_rapport_ms(std::uint32_t temps_s, std::uint64_t maintenant_ms) {
    // Multiplied on 64 bits, as present-day seconds times 1000 overflow 32. A time ahead of the
    // station's clock is replaced by now; kept as it was, it would make later reports look older
    // and have them ignored.
    const std::uint64_t t = std::uint64_t{temps_s} * 1000;
    return temps_s != 0 && t < maintenant_ms ? t : maintenant_ms;
}

// The position is taken as it arrives, while the battery follows its own rule: 255 means not
// given, and a level with a later time is kept.
void appliquer_position_air(Contact& contact, const PositionAir& p, std::uint64_t maintenant_ms) {
    contact.position = std::array<double, 2>{p.latitude / 1e7, p.longitude / 1e7};
    contact.position_le_ms = maintenant_ms;
    if (p.batterie == 255 || (contact.batterie_le_ms && *contact.batterie_le_ms > maintenant_ms)) return;
    // 0 to 100 is a percentage; 101 to 254 means external power, which has no level. position()
    // sends 101 for it.
    if (p.batterie <= 100) {
        contact.batterie = p.batterie;
        contact.secteur = false;
    } else {
        contact.batterie.reset();
        contact.secteur = true;
    }
    contact.batterie_le_ms = maintenant_ms;
}

// The Ev types carry what lire_module decoded without the lock to appliquer_evenement, which runs
// with it.
struct EvRoutage {
    std::uint32_t paquet = 0;
    std::uint32_t erreur = 0;
};
struct EvPosition {
    std::uint32_t noeud = 0;
    mt::PositionNoeud position;
};
struct EvNom {
    std::uint32_t noeud = 0;
    std::string nom;
};
struct EvCanal {
    mt::ReglagesCanal reglages;
};
struct EvLora {
    Octets lora;
};
struct EvLicencie {
    bool licencie = false;
};
// temps is in seconds as reported. It dates another node's battery, while the station's own
// readings are dated by arrival.
struct EvMesures {
    std::uint32_t noeud = 0;
    mt::MesuresBatterie mesures;
    std::uint32_t temps = 0;
};
using Evenement = std::variant<EvRoutage, EvPosition, EvNom, EvCanal, EvLora, EvLicencie, EvMesures>;

// One item of the turn's batch, or a message handed back for the radio.
struct Envoi {
    // The id of the message in the status list when its delivery is followed, empty when nobody
    // waits for the outcome.
    std::optional<std::uint64_t> suivi;
    std::uint32_t destination = noeud_tous;
    MessageAir message;
};

// A queue entry has no message id, so retirer_suivi finds its tracking record by comparing
// destination and content. The message is therefore kept here as a second copy.
struct Suivi {
    std::uint64_t id = 0;
    std::uint32_t destination = noeud_tous;
    MessageAir message;
};

// One packet id per fragment, in sending order; a first id of 0 means there is no acknowledgement
// to wait for.
struct Emis {
    EntreeEnvoi entree;
    std::vector<std::uint32_t> paquets;
};

struct Echoue {
    EntreeEnvoi entree;
    std::string erreur;
};

// Noted while the lock is held and answered by executer after its release.
struct QuestionRecue {
    std::uint32_t de = 0;
    std::uint16_t numero = 0;
    std::string texte;
};

template <class... F>
struct Cas : F... {
    using F::operator()...;
};
// clang 14 does not deduce an aggregate's arguments by itself.
template <class... F>
Cas(F...) -> Cas<F...>;

// The state of one run. The link fields and the run's maps live as long as the object; the turn's
// lists are filled by the steps, used by mettre_a_jour and emptied at the end of the turn. When an
// exception cuts a turn short, what they hold is left for rendre_suivis.
class Boucle {
public:
    Boucle(ContextePoste& contexte, TransportPoste& transport, RecepteurPoste& ordres)
        : ctx_(contexte), transport_(transport), ordres_(ordres), avec_module_(transport.a_un_module()) {}

    void executer();
    void rendre_suivis();

private:
    // A clock before the epoch counts as 0; cast directly, it would become an enormous unsigned
    // time.
    std::uint64_t maintenant() const { return static_cast<std::uint64_t>(std::max<std::int64_t>(ctx_.horloge.maintenant_ms(), 0)); }
    // With a module, the number is unknown until the module gives it, so callers must handle an
    // empty value.
    std::optional<std::uint32_t> noeud_propre() const { return avec_module_ ? etat_.noeud : noeud_identite_; }
    // The radio channel is open to anyone on the mesh, or not known yet.
    bool canal_public() const {
        // With shared air, a channel counts as public until its settings have arrived, and then as
        // long as its key has fewer than 2 bytes. Positions and shared objects are held back in
        // both cases.
        return transport_.air_partage() && (!canal_primaire_ || canal_primaire_->cle.size() < 2);
    }

    void demarrer();
    bool traiter_ordre(OrdrePoste ordre);
    void position();
    void vider_file();
    void entretenir();
    void lire_module();
    void lire_depuis_radio(const Octets& brut);
    void mettre_a_jour(StatutPoste& statut);
    void appliquer_evenement(StatutPoste& statut, const Evenement& evenement);
    void recevoir(StatutPoste& statut, const MessageArrive& recu);
    void mettre_en_file(std::uint32_t destination, std::optional<std::uint64_t> suivi, MessageAir message);
    bool changer_etat(StatutPoste& statut, std::uint64_t id, const char* etat, std::optional<std::string> erreur);
    std::optional<Suivi> retirer_suivi(const EntreeEnvoi& entree);
    void enregistrer(StatutPoste& statut);
    // An empty value announces a change of status, a message announces that message. The calls
    // here are made with the lock released.
    void notifier(const std::optional<MessageRadio>& message) const {
        if (ctx_.notifier) ctx_.notifier(message);
    }

    ContextePoste& ctx_;
    TransportPoste& transport_;
    RecepteurPoste& ordres_;
    const bool avec_module_;

    // The link state of this run.
    EtatReglageModule etat_;
    std::optional<std::uint32_t> noeud_identite_;
    // Time of the last successful keep-alive, or of the first turn.
    std::optional<std::uint64_t> battement_;
    std::optional<mt::ReglagesCanal> canal_primaire_;
    std::optional<mt::EtatFileModule> file_module_;
    std::uint64_t file_module_le_ms_ = 0;
    FileEnvoi file_;
    BudgetAntenne budget_;
    ParametresLora lora_;
    EtatReassemblage reassemblage_;
    std::uint16_t compteur_morceaux_ = 0;
    std::unique_ptr<LiaisonWifiPoste> liaison_;
    std::string indicatif_;
    bool objets_en_attente_ = false;  // objects to broadcast wait for a private channel

    // The turn's.
    std::uint64_t maintenant_ = 0;
    std::vector<Envoi> lot_;
    std::vector<Emis> emis_;
    std::vector<EntreeEnvoi> refuses_;
    std::vector<Echoue> echoues_;
    std::vector<Evenement> evenements_;
    std::vector<MessageArrive> recus_;
    std::vector<MessageRadio> nouveaux_;
    std::vector<QuestionRecue> questions_;
    bool livraisons_ = false, faits_ = false, contacts_ = false, batterie_propre_ = false;
    bool recu_autre_que_position_ = false;
    bool sauve_ = false, terminaux_ = false;  // saved at once; the terminal list changed

    // The run's.
    std::vector<Suivi> suivis_;
    std::map<std::uint32_t, std::uint64_t> paquets_;      // packet id → message id
    std::map<std::uint64_t, std::size_t> restants_;       // message id → parts not yet acknowledged
    struct Reference {
        std::uint64_t le_ms = 0;
        double latitude = 0, longitude = 0;
    };
    // The last position built, which need not be on the air yet.
    std::optional<Reference> derniere_position_;
    HistoriqueBatterie historique_batterie_;
    std::uint64_t intervalle_ms_ = 0, intervalle_economie_ms_ = 0;
    std::uint64_t derniere_sauvegarde_ = 0, derniere_notification_ = 0;
    bool sauvegarde_due_ = false, notification_due_ = false;
    std::optional<std::uint64_t> derniere_activite_;
    // The airtime left as last written to disk. A drift of one second or more from it triggers a
    // save.
    double temps_enregistre_s_ = 0;
    bool reglage_auto_fait_ = false;
    std::optional<ReglageModule> canal_prive_;
};

void Boucle::demarrer() {
    const std::uint64_t debut = maintenant();
    maintenant_ = debut;
    derniere_sauvegarde_ = debut;
    derniere_notification_ = debut;
    // Seeded from the low 32 bits of the clock, so runs started at different moments do not begin
    // at the same packet number: a minute apart, they start 60000 apart.
    etat_.compteur_paquets = static_cast<std::uint32_t>(debut);
    budget_ = budget_antenne(avec_module_ && ctx_.us);
    try {
        lora_ = parametres_prereglage(ctx_.prereglage);
    } catch (const Erreur&) {
        // An unknown preset name must not stop the station, so the airtime is then computed as for
        // long-fast.
        lora_ = parametres_prereglage("long-fast");
    }
    const std::uint64_t n = std::max<std::uint32_t>(ctx_.intervalle_position_min, 1);
    intervalle_ms_ = n * 60'000;
    // With a 5-minute interval, economy mode spaces positions by 15 minutes; with 30 minutes, both
    // modes use 30. Economy mode thus never sends more often than the normal one.
    intervalle_economie_ms_ = n < 16 ? intervalle_economie_ms : intervalle_ms_;

    indicatif_ = rogner_blancs(ctx_.indicatif);
    if (!indicatif_.empty()) remplacer_envoi(file_, noeud_tous, Indicatif{indicatif_}, debut);

    // The process number is mixed in above bit 20, so two processes started in the same
    // millisecond get different seeds. The | 1 used below keeps the seed from being 0.
    const std::uint64_t graine = debut ^ (static_cast<std::uint64_t>(::getpid()) * 0x100000);
    liaison_ = ctx_.preparer_liaison ? ctx_.preparer_liaison(avec_module_, graine | 1) : nullptr;
    // From here on liaison_ is never null, and the other methods use it without a test.
    if (!liaison_) liaison_ = std::make_unique<LiaisonWifiNulle>(avec_module_, graine | 1);

    {
        std::lock_guard garde(ctx_.verrou);
        StatutPoste& s = ctx_.statut;
        if (avec_module_) {
            // What a module reported belongs to its connection.
            s.mode_licencie = ModeLicencie::inconnu;
            s.canal_module.reset();
            s.config_lora_module.reset();
        } else {
            noeud_identite_ = s.noeud_identite;
        }
        // No channel has been reported yet at this point, so with shared air the objects wait
        // here. mettre_a_jour releases them once a private channel is known.
        if (canal_public()) objets_en_attente_ = true;
        else
            for (MessageAir& o : objets_a_diffuser(s)) remplacer_envoi(file_, noeud_tous, std::move(o), debut);

        // Collects the read receipts still owed from earlier, grouped by sender: messages received
        // for this station alone, already read and still holding their number.
        std::map<std::uint32_t, std::vector<std::uint16_t>> dus;
        for (MessageRadio& m : s.messages) {
            if (m.etat != "recu" || m.vers == noeud_tous || !m.lu || !m.numero) continue;
            dus[m.de].push_back(*m.numero);
            // The number marks the receipt as owed; clearing it keeps a later start from sending
            // it again.
            m.numero.reset();
        }
        for (const auto& [de, numeros] : dus)
            for (std::size_t i = 0; i < numeros.size(); i += numeros_max_accuse) {
                // Numbers beyond one receipt's limit go into further receipts, the last taking
                // whatever is left.
                const auto fin = std::min(numeros.size(), i + numeros_max_accuse);
                remplacer_envoi(file_, de,
                                AccuseLecture{{numeros.begin() + static_cast<std::ptrdiff_t>(i),
                                               numeros.begin() + static_cast<std::ptrdiff_t>(fin)}},
                                debut);
            }
        s.connecte = true;
        // Only an error left by a reconnection is cleared; any other stays visible.
        if (s.reconnexion) {
            s.reconnexion = false;
            s.erreur.reset();
        }
        temps_enregistre_s_ = static_cast<double>(s.temps_disponible_s);
    }
    if (ctx_.signaler_demarrage) ctx_.signaler_demarrage();
    notifier(std::nullopt);
}

// Returns false for a stop order alone. Messages are merely set aside in lot_, because choosing
// between Wi-Fi and radio needs the status and therefore the lock.
bool Boucle::traiter_ordre(OrdrePoste ordre) {
    derniere_activite_ = maintenant_;
    return std::visit(
        Cas{[&](Envoyer& o) {
                lot_.push_back({std::nullopt, o.destination, std::move(o.message)});
                return true;
            },
            [&](EnvoyerSuivi& o) {
                lot_.push_back({o.id, o.destination, std::move(o.message)});
                return true;
            },
            [&](Reconfigurer& o) {
                try {
                    // The exchange with the module is made without the lock, which is then taken
                    // only to note the time.
                    transport_.appliquer_reglage(etat_, o.reglage, maintenant_);
                    {
                        std::lock_guard garde(ctx_.verrou);
                        ctx_.statut.derniere_configuration_ms = maintenant_;
                    }
                    if (o.reponse) o.reponse->set_value();
                } catch (const Erreur&) {
                    // The failure goes to whoever asked, and the loop carries on. Without a
                    // promise to fill, it is dropped.
                    if (o.reponse) o.reponse->set_exception(std::current_exception());
                }
                return true;
            },
            [](Arreter&) { return false; }},
        ordre);
}

// Builds a position when one is due and puts it in lot_, as if it had been ordered. The first is
// built as soon as the station has a position.
void Boucle::position() {
    if (!ctx_.partage_position || !ctx_.position_du_poste) return;
    const std::optional<PositionPoste> p = ctx_.position_du_poste();
    if (!p) return;
    const bool economie = ctx_.economie.load(std::memory_order_relaxed);
    bool construire = !derniere_position_;
    if (derniere_position_) {
        const std::uint64_t ecoule = maintenant_ - derniere_position_->le_ms;
        // In normal mode, a move of 250 m brings the next position forward once 2 minutes have
        // passed. In economy mode, movement is ignored and only the interval counts.
        construire = ecoule >= (economie ? intervalle_economie_ms_ : intervalle_ms_) ||
                     (!economie && ecoule >= delai_mouvement_ms &&
                      distance_m(derniere_position_->latitude, derniere_position_->longitude, p->latitude,
                                 p->longitude) >= distance_mouvement_m);
    }
    if (!construire) return;
    std::uint8_t batterie = 255;
    {
        std::lock_guard garde(ctx_.verrou);
        const StatutPoste& s = ctx_.statut;
        if (s.connecte && s.batterie_module) {
            // External power takes precedence over a level; without either, 255 stays and
            // receivers leave their battery record alone.
            if (s.batterie_module->secteur) batterie = 101;
            else if (s.batterie_module->charge) batterie = *s.batterie_module->charge;
        }
    }
    PositionAir air;
    air.latitude = degres_en_air(p->latitude);
    air.longitude = degres_en_air(p->longitude);
    // Limited to 2e9 before the cast because converting a double beyond 32 bits is undefined. A
    // missing or non-finite altitude is sent as 0.
    air.altitude = p->altitude && std::isfinite(*p->altitude)
                       ? static_cast<std::int32_t>(std::clamp(std::round(*p->altitude), -2e9, 2e9))
                       : 0;
    air.temps = static_cast<std::uint32_t>(std::min<std::uint64_t>(maintenant_ / 1000, 0xFFFFFFFF));
    air.batterie = batterie;
    lot_.push_back({std::nullopt, noeud_tous, Position{air}});
    derniere_position_ = Reference{maintenant_, p->latitude, p->longitude};
    derniere_activite_ = maintenant_;
}

// Sends queued messages until none is ready or one has to wait. A break leaves that message and
// those behind it for a later turn; a continue means this one is settled and the next can be
// tried.
void Boucle::vider_file() {
    while (const auto i = prochain_envoi(file_, maintenant_)) {
        const EntreeEnvoi& position = file_.entree(*i);
        // Copied now because the entry is taken out of the queue before the last use of the genre.
        const GenreMessage genre = genre_message(position.message);
        if (avec_module_ && !prioritaire(genre)) {
            ModeLicencie licencie = etat_.licencie;
            // Once the module has sent its whole configuration without naming a licence, it is
            // taken as having none. Before that, ordinary messages wait.
            if (licencie == ModeLicencie::inconnu && etat_.configuration_finie) licencie = ModeLicencie::non;
            if (licencie == ModeLicencie::inconnu) break;
            if (licencie == ModeLicencie::oui) {
                // With a licensed module, only SOS and status messages go by radio. The outcome is
                // recorded in mettre_a_jour, which holds the lock.
                refuses_.push_back(file_.retirer(*i));
                continue;
            }
        }
        // Tested again although mettre_en_file does so, because the channel may have turned public
        // while the message was queued.
        if ((genre == GenreMessage::position || genre == GenreMessage::objet_partage) && canal_public()) {
            file_.retirer(*i);
            continue;
        }
        std::vector<Octets> morceaux;
        try {
            morceaux = fragmenter_message(encoder_message_radio(position.message), compteur_morceaux_);
        } catch (const Erreur& e) {
            // A message that cannot be encoded would fail again each turn and block the queue, so
            // it is removed with its error text.
            echoues_.push_back({file_.retirer(*i), e.what()});
            continue;
        }
        // The cost covers all the fragments: a message goes out whole or waits, since a part of it
        // is of no use to the receiver.
        double temps_ms = 0;
        for (const Octets& m : morceaux) temps_ms += temps_antenne_trame_ms(m.size(), lora_);
        if (file_module_ && maintenant_ - file_module_le_ms_ >= validite_etat_file_ms) file_module_.reset();
        if (file_module_ && morceaux.size() > file_module_->libres) break;
        if (!peut_emettre(budget_, prioritaire(genre), maintenant_, temps_ms)) break;

        // Taken off the queue before writing, which is why the failure path below has to put it
        // back.
        Emis emis{file_.retirer(*i), {}};
        // Advanced once per message, not per fragment.
        ++compteur_morceaux_;
        for (Octets& m : morceaux) {
            mt::PaquetRadio paquet;
            paquet.to = emis.entree.destination;
            paquet.portnum = mt::port_prive;
            paquet.payload = std::move(m);
            paquet.hop_limit = 3;
            // A broadcast has no single receiver to acknowledge it, so only direct messages ask
            // for one.
            paquet.want_ack = paquet.to != noeud_tous;
            // The queue's ranks are the MeshPacket priorities.
            paquet.priority = static_cast<std::uint32_t>(rang_envoi(emis.entree.message));
            if (avec_module_) {
                paquet.id = prochain_id_paquet(etat_);
                try {
                    transport_.lien().ecrire_vers_radio(mt::encoder_vers_radio(paquet));
                } catch (const Erreur&) {
                    // Not on the air: queued again, for the run's end to hand back.
                    file_.ajouter(std::move(emis.entree));
                    throw;
                }
            }
            emis.paquets.push_back(paquet.id);
        }
        // Cannot wrap below zero, since the loop stopped earlier if the message had more fragments
        // than free places.
        if (file_module_) file_module_->libres -= static_cast<std::uint32_t>(morceaux.size());
        // Counted only after the last fragment was written, as a single entry for the whole
        // message.
        budget_.emissions.push_back({maintenant_, temps_ms});
        emis_.push_back(std::move(emis));
        derniere_activite_ = maintenant_;
    }
}

// Sends the keep-alive at its interval, then lets a pending module setting be retried. The first
// turn only starts the timer.
void Boucle::entretenir() {
    if (!avec_module_) return;
    if (!battement_) {
        battement_ = maintenant_;
    } else if (maintenant_ - *battement_ >= intervalle_battement_ms) {
        try {
            transport_.entretenir();
            // Moved forward only on success, so a failed keep-alive is due again at once.
            battement_ = maintenant_;
        } catch (const Erreur&) {
            return;  // tried again next turn; the settings retry waits too
        }
    }
    reessayer_reglage_module(transport_.lien(), etat_, maintenant_);
}

// Decodes all the frames waiting. What the loop needs at once goes straight into etat_, what
// concerns the shared status becomes an event, and private payloads are put aside for reassembly.
void Boucle::lire_module() {
    if (!avec_module_) return;
    struct Tenu {
        std::uint32_t de = 0, vers = 0;
        std::optional<float> snr;
        Octets charge;
    };
    std::vector<Tenu> tenus;
    for (const Octets& brut : transport_.lire_depuis_radio()) {
        mt::DepuisRadio lu;
        try {
            lu = mt::decoder_depuis_radio(brut);
        } catch (const Erreur&) {
            // One undecodable frame is skipped without losing those after it.
            continue;
        }
        const std::size_t avant = evenements_.size();
        std::visit(
            Cas{[&](const mt::MonNoeud& m) { etat_.noeud = m.noeud; },
                [&](const mt::InfoNoeud& info) {
                    if (info.nom) evenements_.push_back(EvNom{info.noeud, *info.nom});
                    if (info.position) evenements_.push_back(EvPosition{info.noeud, *info.position});
                    if (info.batterie) evenements_.push_back(EvMesures{info.noeud, *info.batterie, info.vu});
                    // The module's own entry is recognised only once its node number has been
                    // given.
                    if (etat_.noeud && info.noeud == *etat_.noeud) {
                        // Kept twice on purpose: etat_ serves vider_file without the lock, the
                        // event updates the shared status.
                        etat_.licencie = info.licencie ? ModeLicencie::oui : ModeLicencie::non;
                        evenements_.push_back(EvLicencie{info.licencie});
                    }
                },
                [&](const mt::ConfigLora& c) {
                    etat_.lora = c.lora;
                    evenements_.push_back(EvLora{c.lora});
                },
                [&](const mt::ConfigFinie&) { etat_.configuration_finie = true; },
                [&](const mt::Redemarrage&) { noter_redemarrage_module(transport_.lien(), etat_); },
                [&](const mt::Canal& c) {
                    if (c.primaire) evenements_.push_back(EvCanal{c.reglages});
                },
                [&](const mt::Routage& r) { evenements_.push_back(EvRoutage{r.request_id, r.erreur}); },
                [&](const mt::PaquetRadio& p) {
                    try {
                        switch (p.portnum) {
                            case mt::port_position:
                                if (const auto pos = mt::decoder_position(p.payload))
                                    evenements_.push_back(EvPosition{p.from, *pos});
                                break;
                            case mt::port_info_noeud:
                                if (const auto nom = mt::decoder_nom_noeud(p.payload))
                                    evenements_.push_back(EvNom{p.from, *nom});
                                break;
                            case mt::port_telemetrie: {
                                const mt::Telemetrie t = mt::decoder_telemetrie(p.payload);
                                // A packet with sender 0 is taken as coming from the station's own
                                // module.
                                const std::optional<std::uint32_t> noeud =
                                    p.from != 0 ? std::optional(p.from) : etat_.noeud;
                                if (t.batterie && noeud) evenements_.push_back(EvMesures{*noeud, *t.batterie, t.temps});
                                break;
                            }
                            case mt::port_prive: tenus.push_back({p.from, p.to, p.rx_snr, p.payload}); break;
                            default: break;
                        }
                    } catch (const Erreur&) {
                        // Leaves only this visitor, so reading goes on with the next frame and the
                        // administration step below is skipped.
                        return;  // a payload its own decoder refuses
                    }
                    // Placed outside the try, so an error raised while handling an administration
                    // packet is not swallowed with the payload errors.
                    if (p.portnum == mt::port_admin) recevoir_paquet_admin(transport_.lien(), etat_, p);
                },
                [&](const mt::Autre&) {
                    try {
                        // Frames of no other known kind are tried as a queue report, which gives
                        // vider_file the number of free places.
                        if (const auto file = mt::decoder_etat_file(brut)) {
                            file_module_ = *file;
                            file_module_le_ms_ = maintenant_;
                        }
                    } catch (const Erreur&) {
                    }
                }},
            lu);
        if (evenements_.size() != avant) derniere_activite_ = maintenant_;
    }
    for (Tenu& t : tenus) {
        try {
            // Empty until the last missing fragment has arrived; only then is there a whole
            // message to decode.
            const std::optional<Octets> complet = reassembler_morceau(reassemblage_, t.de, t.charge, maintenant_);
            if (!complet) continue;
            recus_.push_back({t.de, t.vers, t.snr, false, decoder_message_radio(*complet)});
            derniere_activite_ = maintenant_;
        } catch (const Erreur&) {
        }
    }
}

// "lu" is final: an acknowledgement or failure that arrives after the read receipt cannot take the
// message back to an earlier state. Any change made here sets livraisons_, which forces a save
// this turn.
bool Boucle::changer_etat(StatutPoste& statut, std::uint64_t id, const char* etat, std::optional<std::string> erreur) {
    const auto it =
        std::find_if(statut.messages.begin(), statut.messages.end(), [&](const MessageRadio& m) { return m.id == id; });
    if (it == statut.messages.end() || it->etat == "lu") return false;
    it->etat = etat;
    it->erreur = std::move(erreur);
    livraisons_ = true;
    return true;
}

// With two identical messages to one destination, the older record is taken first, as suivis_ is
// in queuing order.
std::optional<Suivi> Boucle::retirer_suivi(const EntreeEnvoi& entree) {
    const auto it = std::find_if(suivis_.begin(), suivis_.end(), [&](const Suivi& s) {
        return s.destination == entree.destination && s.message == entree.message;
    });
    if (it == suivis_.end()) return std::nullopt;
    Suivi s = std::move(*it);
    suivis_.erase(it);
    return s;
}

void Boucle::mettre_en_file(std::uint32_t destination, std::optional<std::uint64_t> suivi, MessageAir message) {
    const GenreMessage genre = genre_message(message);
    // On a channel anyone can hear, positions and shared objects stay home.
    if ((genre == GenreMessage::position || genre == GenreMessage::objet_partage) && canal_public()) return;
    // Recorded before the next line moves the message away. A message dropped just above leaves no
    // record.
    if (suivi) suivis_.push_back({*suivi, destination, message});
    remplacer_envoi(file_, destination, std::move(message), maintenant_);
}

// The caller must hold the lock, because this writes the shared status.
void Boucle::appliquer_evenement(StatutPoste& s, const Evenement& evenement) {
    const std::optional<std::uint32_t> propre = etat_.noeud;
    std::visit(
        Cas{[&](const EvRoutage& r) {
                const auto p = paquets_.find(r.paquet);
                if (p == paquets_.end()) return;
                const std::uint64_t id = p->second;
                paquets_.erase(p);
                const auto reste = restants_.find(id);
                // The entry goes away at the first failure or the last acknowledgement, so later
                // answers about the same message change nothing.
                if (reste == restants_.end()) return;  // already settled
                if (r.erreur == 0) {
                    // A message in three fragments becomes "remis" at the third acknowledgement; a
                    // single failed fragment is enough for "non-remis".
                    if (--reste->second > 0) return;
                    restants_.erase(reste);
                    changer_etat(s, id, "remis", std::nullopt);
                } else {
                    restants_.erase(reste);
                    changer_etat(s, id, "non-remis", texte_routage(r.erreur));
                }
            },
            [&](const EvPosition& e) {
                const double lat = e.position.latitude_i / 1e7;
                const double lon = e.position.longitude_i / 1e7;
                if (propre && e.noeud == *propre) {
                    // The station's own position is handed to the callback and never creates a
                    // contact.
                    if (ctx_.noter_position_module) ctx_.noter_position_module(e.position.temps, lat, lon, e.position.altitude);
                    return;
                }
                Contact& c = contact_du_noeud(s, e.noeud);
                const std::uint64_t t = temps_rapport_ms(e.position.temps, maintenant_);
                // Frames can bring old positions after newer ones, so a report older than the one
                // held is ignored.
                if (c.position_le_ms && *c.position_le_ms > t) return;
                c.position = std::array<double, 2>{lat, lon};
                c.position_le_ms = t;
                contacts_ = true;
            },
            [&](const EvNom& e) {
                if (propre && e.noeud == *propre) return;
                Contact& c = contact_du_noeud(s, e.noeud);
                // A node name from the mesh does not replace the call sign of a pelmun contact,
                // unless that call sign still begins with "!".
                if (!c.pelmun || c.indicatif.starts_with("!")) c.indicatif = e.nom;
                contacts_ = true;
            },
            [&](const EvCanal& e) {
                s.canal_module = e.reglages;
                // Changes what canal_public answers for the rest of this turn, so objects that
                // were waiting can leave straight away.
                canal_primaire_ = e.reglages;
                faits_ = true;
            },
            [&](const EvLora& e) {
                s.config_lora_module = e.lora;
                faits_ = true;
            },
            [&](const EvLicencie& e) {
                s.mode_licencie = e.licencie ? ModeLicencie::oui : ModeLicencie::non;
                faits_ = true;
            },
            [&](const EvMesures& e) {
                if (propre && e.noeud == *propre) {
                    BatterieModule b;
                    b.charge = e.mesures.niveau;
                    b.secteur = e.mesures.secteur;
                    b.tension_v = e.mesures.tension;
                    b.le_ms = maintenant_;
                    // Noted before the estimate, which then includes this reading.
                    noter_batterie_module(historique_batterie_, e.noeud, {e.mesures.niveau, e.mesures.secteur},
                                          maintenant_);
                    b.autonomie_min = estimer_autonomie_module(historique_batterie_);
                    // A new voltage or time alone is stored but does not count as a change, which
                    // spares a notification for each report.
                    const bool change = !s.batterie_module || s.batterie_module->charge != b.charge ||
                                        s.batterie_module->secteur != b.secteur ||
                                        s.batterie_module->autonomie_min != b.autonomie_min;
                    s.batterie_module = b;
                    if (change) batterie_propre_ = true;
                    return;
                }
                if (!e.mesures.niveau && !e.mesures.secteur) return;
                Contact& c = contact_du_noeud(s, e.noeud);
                const std::uint64_t t = temps_rapport_ms(e.temps, maintenant_);
                if (c.batterie_le_ms && *c.batterie_le_ms > t) return;
                // On external power the level is cleared, the same convention as in
                // appliquer_position_air.
                c.batterie = e.mesures.secteur ? std::nullopt : e.mesures.niveau;
                c.secteur = e.mesures.secteur;
                c.batterie_le_ms = t;
                contacts_ = true;
            }},
        evenement);
}

// Applies one received message to the contacts and the journal. The caller holds the lock and sets
// par_wifi beforehand, since that flag decides whether the message may be acted upon.
void Boucle::recevoir(StatutPoste& s, const MessageArrive& r) {
    const std::optional<std::uint32_t> propre = noeud_propre();
    if (propre && r.de == *propre) return;
    // Checked before anything is touched, so a copy that arrives by the other path does not
    // refresh the contact either.
    if (liaison_->message_deja_recu(s.messages, r.de, r.message, r.par_wifi, maintenant_)) return;
    Contact& c = contact_du_noeud(s, r.de);
    // Must be read before the next line sets pelmun, or no contact would ever count as new.
    const bool nouveau = !c.pelmun || c.indicatif.starts_with("!");
    c.pelmun = true;
    c.vu_le_ms = maintenant_;
    // A message without a signal reading leaves the last known one in place.
    if (r.snr) c.snr = r.snr;
    contacts_ = true;
    // Heard on a radio channel anyone can use: read, but never acted upon.
    const bool tenu_a_distance = !r.par_wifi && canal_public();
    std::visit(Cas{[&](const Position& m) { appliquer_position_air(c, m.position, maintenant_); },
                   [&](const Statut& m) {
                       c.statut = libelle_statut(m.code);
                       if (m.position) appliquer_position_air(c, *m.position, maintenant_);
                   },
                   [&](const Sos& m) {
                       c.statut = "SOS : " + libelle_statut(m.code);
                       appliquer_position_air(c, m.position, maintenant_);
                   },
                   [&](const ObjetPartage& o) {
                       if (tenu_a_distance) return;
                       if (s.objets.recevoir(o)) s.registre[o.id] = EntreeRegistre{maintenant_, r.de, false};
                   },
                   [&](const Question& q) {
                       // Only a base station answers, and only questions addressed to it. The test
                       // on repondeur here is what lets executer call it without one.
                       if (tenu_a_distance || !s.station_de_base || !propre || r.vers != *propre || !ctx_.repondeur)
                           return;
                       questions_.push_back({r.de, q.numero, q.texte});
                   },
                   [&](const Indicatif& m) {
                       c.indicatif = indicatif_recu(m.texte);
                       // A new contact is answered with this station's call sign and its own
                       // objects. The contact normally stops being new at that point, so two
                       // stations do not go on answering each other.
                       if (!nouveau || tenu_a_distance || liaison_->entendu_sur_wifi(r.de, maintenant_)) return;
                       if (!indicatif_.empty()) mettre_en_file(r.de, std::nullopt, Indicatif{indicatif_});
                       for (MessageAir& o : objets_propres_poste(s)) mettre_en_file(r.de, std::nullopt, std::move(o));
                   },
                   [&](const AccuseLecture& a) {
                       for (const std::uint16_t numero : a.numeros) {
                           // Searched from the newest because numbers have only 16 bits and can
                           // come round again. "recu" is excluded so that only messages sent by
                           // this station match.
                           const auto it = std::find_if(s.messages.rbegin(), s.messages.rend(), [&](const MessageRadio& m) {
                               return m.etat != "recu" && m.vers == r.de && m.numero == numero;
                           });
                           if (it != s.messages.rend()) changer_etat(s, it->id, "lu", std::nullopt);
                       }
                   },
                   [&](const TexteGroupe& t) { liaison_->marquer_message_vu(r.de, t.numero, maintenant_); },
                   [&](const AccuseReception& a) {
                       if (noter_accuse_reception(s.messages, r.de, propre, a)) livraisons_ = true;
                   },
                   [](const auto&) {}},
               r.message);
    if (auto m = consigner_message_poste(s, r.de, r.vers, r.message, "recu", r.snr, maintenant_))
        nouveaux_.push_back(std::move(*m));
    // Positions are frequent, so on their own they do not force a save; contacts_ has them saved
    // at the slower pace.
    if (!std::holds_alternative<Position>(r.message)) recu_autre_que_position_ = true;
}

void Boucle::enregistrer(StatutPoste& s) {
    enregistrer_etat_radio(ctx_.dossier_radio, s);
    derniere_sauvegarde_ = maintenant_;
    sauvegarde_due_ = false;
}

// Applies the whole turn to the shared status, with the lock held by the caller. The order
// matters: sent messages first, then module events, then the messages to route, and received ones
// last.
void Boucle::mettre_a_jour(StatutPoste& s) {
    for (Emis& e : emis_) {
        if (const auto* o = std::get_if<ObjetPartage>(&e.entree.message)) {
            if (const auto it = s.registre.find(o->id); it != s.registre.end() && it->second.a_diffuser) {
                // An object that has gone out is no longer due, so the next start does not
                // broadcast it again.
                it->second.a_diffuser = false;
                livraisons_ = true;
            }
            continue;
        }
        const std::optional<Suivi> suivi = retirer_suivi(e.entree);
        if (!suivi) continue;
        changer_etat(s, suivi->id, "emis", std::nullopt);
        // Without an acknowledgement to expect, the message stays at "emis".
        if (suivi->destination == noeud_tous || e.paquets.empty() || e.paquets.front() == 0) continue;
        // Filled in before the events are applied, because an acknowledgement may have been read
        // in the same turn as the sending.
        for (const std::uint32_t p : e.paquets) paquets_[p] = suivi->id;
        restants_[suivi->id] = e.paquets.size();
    }
    for (const Echoue& e : echoues_)
        if (const auto suivi = retirer_suivi(e.entree)) changer_etat(s, suivi->id, "non-emis", e.erreur);
    for (const EntreeEnvoi& e : refuses_) {
        const auto suivi = retirer_suivi(e);
        if (!suivi) continue;
        // A refused broadcast still counts as sent when the local Wi-Fi link is open, with a text
        // saying so. A direct message, or any message without that link, is marked as not sent.
        if (suivi->destination != noeud_tous || !liaison_->ouverte())
            changer_etat(s, suivi->id, "non-emis", message_radioamateur_non_emis);
        else changer_etat(s, suivi->id, "emis", texte_wifi_seul);
    }

    for (const Evenement& e : evenements_) appliquer_evenement(s, e);
    if (objets_en_attente_ && !canal_public()) {
        objets_en_attente_ = false;
        for (MessageAir& o : objets_a_diffuser(s)) mettre_en_file(noeud_tous, std::nullopt, std::move(o));
    }

    if (avec_module_ && !reglage_auto_fait_) {
        const auto appliquer = [&](const ReglageModule& r) { transport_.appliquer_reglage(etat_, r, maintenant_); };
        // Tried each turn until it reports that it is done; the flag then ends the attempts for
        // this run.
        reglage_auto_fait_ = tenter_reglage_auto(appliquer, s, canal_prive_, ctx_.us, ctx_.prereglage, maintenant_);
        if (reglage_auto_fait_) faits_ = true;
    }

    const std::optional<std::uint32_t> propre = noeud_propre();
    std::vector<ARemettre> ouverts = liaison_->ouvrir_wifi_local(maintenant_, propre, indicatif_);
    for (Envoi& e : lot_) {
        // A true result means the message still has to go by radio. Otherwise the link has dealt
        // with it, and a tracked message calls for a save.
        if (liaison_->envoyer_par_wifi(s, e.suivi.has_value(), e.suivi.value_or(0), e.destination, e.message, maintenant_))
            mettre_en_file(e.destination, e.suivi, std::move(e.message));
        else if (e.suivi)
            livraisons_ = true;
    }
    lot_.clear();  // queued now: a failure later in the turn must not hand them back twice
    TourWifi tour = liaison_->traiter_wifi_local(s, propre, maintenant_);
    const bool wifi_change = tour.change;
    for (ARemettre& a : ouverts) {
        // Waiting for its acknowledgement when the link closed: without a
        // module nothing else can carry it, and the acknowledgement is lost.
        if (!avec_module_) {
            // The text tells a silent receiver on a link that is open again from a link that is
            // out of service.
            if (a.suivi) changer_etat(s, *a.suivi, "non-remis", liaison_->ouverte() ? terminal_muet : wifi_hors_service);
            continue;
        }
        mettre_en_file(a.destination, a.suivi, std::move(a.message));
    }
    for (ARemettre& a : tour.pour_radio) mettre_en_file(a.destination, a.suivi, std::move(a.message));

    for (const MessageArrive& r : recus_) recevoir(s, r);
    for (MessageArrive& r : tour.recus) {
        // Set before recevoir, which would otherwise judge the message by the radio channel's
        // privacy.
        r.par_wifi = true;
        recevoir(s, r);
    }
    if (!tour.recus.empty()) derniere_activite_ = maintenant_;

    for (MessageAir& a : liaison_->accuses_groupe_dus(maintenant_)) mettre_en_file(noeud_tous, std::nullopt, std::move(a));
    terminaux_ = liaison_->actualiser_terminaux_poste(s, maintenant_);

    // The airtime left is the permitted share of the window minus what was sent within it. With a
    // share of 0.1 over one hour, 12 seconds of sending leave 360 - 12 = 348 seconds.
    double utilise_ms = 0;
    for (const Emission& e : budget_.emissions)
        if (maintenant_ - e.le_ms < budget_.fenetre_ms) utilise_ms += e.temps_ms;
    const double reste_s =
        std::max(budget_.fraction * static_cast<double>(budget_.fenetre_ms) - utilise_ms, 0.0) / 1000;
    // Compared before the fields are overwritten just below.
    const bool noeud_change = s.noeud != propre;
    const bool file_change = s.en_attente != file_.size();
    s.noeud = propre;
    s.en_attente = static_cast<std::uint32_t>(file_.size());
    s.temps_disponible_s = static_cast<std::uint64_t>(reste_s);

    sauve_ = false;
    // Changes a user would miss after a crash are saved at once. Contact updates alone wait for
    // the save interval, with sauvegarde_due_ remembering them across turns.
    if (noeud_change || file_change || std::abs(reste_s - temps_enregistre_s_) >= 1 || livraisons_ || faits_ ||
        wifi_change || recu_autre_que_position_) {
        enregistrer(s);
        temps_enregistre_s_ = reste_s;
        // Set for immediate saves only, so that a spaced-out contact save does not trigger a
        // notification of its own.
        sauve_ = true;
    } else if (contacts_ || sauvegarde_due_) {
        if (maintenant_ - derniere_sauvegarde_ >= intervalle_enregistrement_ms) {
            enregistrer(s);
            temps_enregistre_s_ = reste_s;
        } else {
            sauvegarde_due_ = true;
        }
    }
}

// Hands urgent tracked messages back to the caller so that they can go out in another run. Each is
// in one place only, the queue or lot_, and so is returned once.
void Boucle::rendre_suivis() {
    if (!ctx_.rendre_suivi) return;
    // Still queued, or put back by the write that failed: one written
    // whole in the turn that failed has left the queue.
    for (Suivi& s : suivis_) {
        if (!prioritaire(genre_message(s.message))) continue;
        // A record can outlive its queue entry when the turn fails after sending; without this
        // test, that message would be sent twice.
        const bool en_file = std::any_of(file_.begin(), file_.end(), [&](const EntreeEnvoi& e) {
            return e.destination == s.destination && e.message == s.message;
        });
        if (en_file) ctx_.rendre_suivi(EnvoyerSuivi{s.id, s.destination, std::move(s.message)});
    }
    // Taken from the channel in the turn that failed, not queued yet.
    for (Envoi& e : lot_)
        if (e.suivi && prioritaire(genre_message(e.message)))
            ctx_.rendre_suivi(EnvoyerSuivi{*e.suivi, e.destination, std::move(e.message)});
}

// One turn takes the orders, runs the radio steps, updates the status, notifies, then sleeps until
// an order or the delay. Stopping returns at once, leaving lot_ and the queue for rendre_suivis.
void Boucle::executer() {
    demarrer();
    // The order that ended the previous wait. It is handled after the clock is read again, so it
    // gets the new turn's time.
    std::optional<OrdrePoste> tenu;
    while (true) {
        maintenant_ = maintenant();
        if (tenu) {
            const bool continuer = traiter_ordre(std::move(*tenu));
            tenu.reset();
            if (!continuer) return;
        }
        while (auto ordre = ordres_.essayer())
            if (!traiter_ordre(std::move(*ordre))) return;
        if (ordres_.ferme()) return;
        if (!lot_.empty()) derniere_activite_ = maintenant_;

        // Sending comes before reading, so the answers to this turn's packets may be read in the
        // same turn.
        position();
        vider_file();
        entretenir();
        lire_module();

        // Called before the lock is taken, so this callback does not hold up other users of the
        // status.
        if (avec_module_ && !reglage_auto_fait_ && ctx_.canal_prive) canal_prive_ = ctx_.canal_prive();
        {
            std::lock_guard garde(ctx_.verrou);
            mettre_a_jour(ctx_.statut);
        }

        for (const MessageRadio& m : nouveaux_) notifier(m);
        if (sauve_ || batterie_propre_ || terminaux_) {
            notifier(std::nullopt);
            derniere_notification_ = maintenant_;
            notification_due_ = false;
        } else if (contacts_ || notification_due_) {
            // Contact changes alone notify at most once per interval; the flag carries a postponed
            // one to a later turn.
            if (maintenant_ - derniere_notification_ >= intervalle_notification_ms) {
                notifier(std::nullopt);
                derniere_notification_ = maintenant_;
                notification_due_ = false;
            } else {
                notification_due_ = true;
            }
        }
        // Answered with the lock released, after the new messages have been announced.
        for (const QuestionRecue& q : questions_) ctx_.repondeur(q.de, q.numero, q.texte);

        // Worked out before the lists are cleared. Queued messages, an open link or recent
        // activity keep the short wait, otherwise the loop slows down.
        const bool occupe = !file_.empty() || liaison_->ouverte() ||
                            (derniere_activite_ && maintenant_ - *derniere_activite_ < duree_activite_ms);
        lot_.clear();
        emis_.clear();
        refuses_.clear();
        echoues_.clear();
        evenements_.clear();
        recus_.clear();
        nouveaux_.clear();
        questions_.clear();
        livraisons_ = faits_ = contacts_ = batterie_propre_ = recu_autre_que_position_ = false;
        transport_.finir_tour();

        const std::uint64_t delai = occupe ? attente_active_ms : attente_calme_ms;
        tenu = ctx_.attendre_ordre ? ctx_.attendre_ordre(ordres_, delai)
                                   : ordres_.recevoir_pendant(std::chrono::milliseconds(delai));
        // An empty result is usually just the delay running out; with the channel closed, no
        // further order can come and the run ends.
        if (!tenu && ordres_.ferme()) return;
    }
}

}  // namespace

// Urgent messages are handed back on both ways out, a normal stop and an error. The error is then
// rethrown, so the caller still learns that the link failed.
void faire_tourner_poste(ContextePoste& contexte, TransportPoste& transport, RecepteurPoste& ordres) {
    Boucle boucle(contexte, transport, ordres);
    try {
        boucle.executer();
    } catch (...) {
        boucle.rendre_suivis();
        throw;
    }
    boucle.rendre_suivis();
}

}  // namespace tarvik::radio::poste
