/*
 * Keeps the household link's shared state in step with its file, its invitation thread and its
 * sync thread. A record read from or saved to disk becomes `groupe`; lancer_synchro_foyer then
 * compares it with the running service and starts, keeps or stops that thread, so the record has
 * to change before that call. The outcome of sessions is written to fields under their own locks,
 * and vue_liaison gathers them into one JSON answer. The mutexes are not recursive: a function
 * that takes a lock must be called without it.
 */
#include "app/appareils_lies/etat_liaison.h"

#include <algorithm>

#include "app/appareils_lies/synchro_foyer.h"
#include "moteur/chiffrement/dossiers_proteges.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/texte.h"
#include "moteur/foyer/capture.h"
#include "moteur/synchro_foyer/remplacees.h"
#include "radio/poste/chargement_poste.h"
#include "radio/poste/json_poste.h"

namespace tarvik::app {

namespace {

// A character's position is its 6-bit value, so '-' is 62 and '_' is 63. cle_du_groupe and
// texte_cle_groupe both index this string; a change of order would make saved keys decode to other
// bytes.
constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

void emettre(EtatLiaison& etat, std::string_view evenement) {
    if (etat.services.emettre) etat.services.emettre(evenement);
}

// Takes the service out of its field, stops it and waits; the caller holds `verrou_service`.
void arreter_service(std::optional<ServiceSynchro>& service) {
    if (!service) return;
    // The service leaves the field before the wait, so the field is already empty if something
    // below throws. The stop flag goes up before the sessions are cut: a loop woken by the cut
    // finds the stop already requested.
    ServiceSynchro s = std::move(*service);
    service.reset();
    s.arret->store(true);
    s.sessions->couper_tout();
    if (s.fil.joinable()) s.fil.join();
}

// Turns a failed switch into the stored error, so that loading or unlocking goes on with the
// record still in place. Only Erreur is caught; other exceptions reach the caller.
void reprendre_changement_foyer(EtatLiaison& etat) {
    try {
        achever_changement_foyer(etat);
    } catch (const Erreur& e) {
        noter_erreur_synchro(etat, "Changement de foyer inachevé : " + e.texte(Langue::francais));
    }
}

}  // namespace

// Both threads hold this object by reference, and destroying a std::thread that is still joinable
// ends the program, so they are joined before the members go.
EtatLiaison::~EtatLiaison() { arreter_liaison_foyer(*this); }

// Durations are measured on the steady clock, which a change of the system's time does not move;
// the wall clock gives the times that are saved and shown.
HorlogeLiaison horloge_liaison_systeme() {
    return {[] { return std::chrono::steady_clock::now(); },
            [] {
                return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                      std::chrono::system_clock::now().time_since_epoch())
                                                      .count());
            },
            [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); }};
}

std::optional<Cle32> cle_du_groupe(std::string_view texte) {
    // 43 characters carry 43 x 6 = 258 bits: 32 bytes and 2 spare bits, which are dropped. Padding
    // or any other length is refused here.
    if (texte.size() != 43) return std::nullopt;
    Octets octets;
    std::uint32_t reserve = 0;
    int bits = 0;
    for (const char c : texte) {
        const auto i = alphabet.find(c);
        if (i == std::string_view::npos) return std::nullopt;
        // Older bits run off the top of the 32-bit reserve without harm, as only the low `bits`
        // bits are still to be used. After two characters there are 12 bits: 8 leave as a byte and
        // 4 wait for the next character.
        reserve = reserve << 6 | static_cast<std::uint32_t>(i);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            octets.push_back(static_cast<std::uint8_t>(reserve >> bits));
        }
    }
    // The fixed-size span below reads exactly 32 bytes, so the vector has to hold them.
    if (octets.size() != Cle32::taille) return std::nullopt;
    Cle32 cle(std::span<const std::uint8_t, 32>(octets.data(), 32));
    effacer_memoire(octets.data(), octets.size());
    return cle;
}

// The inverse of cle_du_groupe. 32 bytes are 256 bits: 42 characters take 252, and the 4 left over
// are shifted up by 2 to form the 43rd, with no padding.
std::string texte_cle_groupe(const Cle32& cle) {
    std::string texte;
    std::uint32_t reserve = 0;
    int bits = 0;
    for (const std::uint8_t o : cle.octets()) {
        reserve = reserve << 8 | o;
        bits += 8;
        // One byte can complete two characters: with 4 bits waiting, 8 more make 12, and the loop
        // runs twice.
        while (bits >= 6) {
            bits -= 6;
            texte.push_back(alphabet[(reserve >> bits) & 63]);
        }
    }
    if (bits > 0) texte.push_back(alphabet[(reserve << (6 - bits)) & 63]);
    return texte;
}

std::shared_ptr<EtatLiaison> charger_etat_liaison(const fs::path& donnees, ServicesLiaison services) {
    auto etat = std::make_shared<EtatLiaison>();
    etat->chemin = donnees / "radio" / "foyer.json";
    // The services go in before the switch is resumed, because that step needs the household
    // database and may emit an event. The current record is read first too, so it stays held if
    // the switch cannot be finished.
    etat->services = std::move(services);
    etat->groupe = radio::lire_groupe_appareils(etat->chemin);
    reprendre_changement_foyer(*etat);
    return etat;
}

void recharger_liaison(EtatLiaison& etat) {
    // A switch left unfinished while the data was locked is completed first; the read that follows
    // then finds the new household's record.
    reprendre_changement_foyer(etat);
    auto groupe = radio::lire_groupe_appareils(etat.chemin);
    {
        const std::lock_guard verrou(etat.verrou_groupe);
        etat.groupe = std::move(groupe);
    }
    lancer_synchro_foyer(etat);
}

void reprendre_liaison_apres_restauration(EtatLiaison& etat) {
    auto groupe = radio::lire_groupe_appareils(etat.chemin);
    bool suspendue = false;
    // A record that is absent or already off needs no rewriting and is held as read, without a
    // message.
    if (groupe && groupe->actif) {
        appareils_lies::Enregistre coupe = *groupe;
        coupe.actif = false;
        try {
            // `coupe` is passed by copy, so it is still whole in the handler. enregistrer_groupe
            // takes verrou_groupe itself and has released it by the time the handler locks it
            // again.
            enregistrer_groupe(etat, coupe);
            suspendue = true;
        } catch (const Erreur&) {
            // Not saved: the record stays off in memory all the same.
            const std::lock_guard verrou(etat.verrou_groupe);
            etat.groupe = std::move(coupe);
            suspendue = true;
        }
    } else {
        const std::lock_guard verrou(etat.verrou_groupe);
        etat.groupe = std::move(groupe);
    }
    // The held record is now off or absent, so this stops a service still running from before the
    // restore. The message comes after the join, so that a session ending late in that service
    // does not clear it through noter_synchro.
    lancer_synchro_foyer(etat);
    if (suspendue)
        noter_erreur_synchro(etat, "Synchronisation du foyer suspendue après la restauration : les autres appareils "
                                   "remplaceraient les données restaurées. Réactivez-la quand elles sont à jour.");
}

std::optional<appareils_lies::Enregistre> groupe_courant(EtatLiaison& etat) {
    const std::lock_guard verrou(etat.verrou_groupe);
    return etat.groupe;
}

// Takes verrou_groupe, so the caller must not hold it. The lock is released before the call sign
// is asked for, which keeps outside code from running under it. A name made only of blanks counts
// as none.
std::string nom_appareil_local(EtatLiaison& etat) {
    {
        const std::lock_guard verrou(etat.verrou_groupe);
        if (etat.groupe) {
            std::string nom = rogner_blancs(etat.groupe->nom);
            if (!nom.empty()) return nom;
        }
    }
    if (etat.services.indicatif) {
        const std::string indicatif = rogner_blancs(etat.services.indicatif());
        if (!indicatif.empty()) return debut_caracteres(indicatif, caracteres_max_nom_local);
    }
    return "Ordinateur";
}

void ecrire_groupe(EtatLiaison& etat, const fs::path& chemin, const appareils_lies::Enregistre& groupe) {
    // The stand-in means the vault is locked: nothing personal goes to disk in clear.
    if (etat.services.foyer) {
        // Held only for the check and released before the write. When called from
        // enregistrer_groupe, verrou_groupe is already held, which follows the order groupe, then
        // database.
        const std::lock_guard base(etat.services.foyer->verrou);
        if (etat.services.foyer->provisoire) throw Erreur(chiffrement::message_verrouille);
    }
    chiffrement::ecrire_selon_dossier(chemin, octets_de(radio::ecrire_groupe_appareils(groupe)));
}

void enregistrer_groupe(EtatLiaison& etat, std::optional<appareils_lies::Enregistre> groupe) {
    // The lock covers both the file and the field, so no other holder of it sees one changed
    // without the other. The field changes last: a write or removal that throws leaves the held
    // record as it was.
    const std::lock_guard verrou(etat.verrou_groupe);
    if (groupe) {
        ecrire_groupe(etat, etat.chemin, *groupe);
    } else {
        std::error_code ec;
        // Removing a file that is not there sets no error, so forgetting a record twice succeeds.
        fs::remove(etat.chemin, ec);
        if (ec) throw Erreur::systeme("suppression de " + etat.chemin.string(), ec.value());
    }
    etat.groupe = std::move(groupe);
}

// The invitation is swapped out under the lock but joined after its release: the pairing thread
// takes verrou_invitation to record its outcome, and a join under the lock could wait forever. The
// pairing thread must not call this, as it would join itself.
void fermer_invitation(EtatLiaison& etat) {
    std::optional<Invitation> ouverte;
    {
        const std::lock_guard verrou(etat.verrou_invitation);
        ouverte.swap(etat.invitation);
    }
    if (!ouverte) return;
    ouverte->arret->store(true);
    if (ouverte->fil.joinable()) ouverte->fil.join();
}

void lancer_synchro_foyer(EtatLiaison& etat) {
    std::optional<Cle32> voulue;
    {
        const std::lock_guard verrou(etat.verrou_groupe);
        // A key that does not decode leaves `voulue` empty, which is treated like sync switched
        // off. The lock ends with this block and is not held during the join below.
        if (etat.groupe && etat.groupe->actif) voulue = cle_du_groupe(etat.groupe->cle);
    }
    const std::lock_guard verrou(etat.verrou_service);
    if (etat.service) {
        // The same key with a live thread is left alone, so repeated calls do not interrupt
        // sessions. A thread that has ended has `fini` set; it is joined and replaced even when
        // the key is the same.
        if (voulue && etat.service->cle == *voulue && !etat.service->fini->load()) return;
        arreter_service(etat.service);
    } else if (!voulue) {
        return;
    }
    {
        // These entries describe the previous run. They are cleared once its thread is joined, so
        // that it cannot fill them again.
        const std::lock_guard vus(etat.verrou_vus);
        etat.vus.clear();
        etat.non_prises.clear();
    }
    if (!voulue) return;
    // The thread gets its own copies of the key and of the shared flags, because `service` is
    // moved into the state after the thread has started.
    ServiceSynchro service;
    service.cle = *voulue;
    // The thread holds the state by reference: the state outlives it, as
    // every stop joins the thread before the state can go.
    service.fil = std::thread([&etat, cle = *voulue, arret = service.arret, fini = service.fini,
                               sessions = service.sessions] {
        try {
            boucle_synchro_foyer(etat, cle.octets(), arret, sessions);
        } catch (...) {
            // A failure the loop did not expect ends the service; the next
            // call of lancer_synchro_foyer starts a new one.
        }
        // Reached after a normal return and after an exception alike. Without it,
        // lancer_synchro_foyer would take the dead thread for a running one and keep it.
        fini->store(true);
    });
    etat.service = std::move(service);
}

void arreter_synchro_foyer(EtatLiaison& etat) {
    // The lock is held through the join, so the sync thread must not call this function.
    const std::lock_guard verrou(etat.verrou_service);
    arreter_service(etat.service);
}

// Each step does nothing when there is nothing to stop, so the destructor may run it again after
// an explicit call.
void arreter_liaison_foyer(EtatLiaison& etat) {
    fermer_invitation(etat);
    const std::lock_guard verrou(etat.verrou_service);
    arreter_service(etat.service);
}

// The event goes out after the lock is released: a listener can call vue_liaison at once, and that
// takes verrou_erreur.
void noter_erreur_synchro(EtatLiaison& etat, const std::string& texte) {
    {
        const std::lock_guard verrou(etat.verrou_erreur);
        etat.erreur = texte;
    }
    emettre(etat, "liaison-maj");
}

void effacer_erreur_synchro(EtatLiaison& etat) {
    const std::lock_guard verrou(etat.verrou_erreur);
    etat.erreur.reset();
}

void signaler_maj_foyer(EtatLiaison& etat, std::uint64_t appliquees) {
    // With 0 rows only liaison-maj goes out; with 12, foyer-maj comes first.
    if (appliquees != 0) emettre(etat, "foyer-maj");
    emettre(etat, "liaison-maj");
}

void noter_synchro(EtatLiaison& etat, std::uint64_t appareil) {
    // The change is made on a copy and saved through enregistrer_groupe, which takes the lock
    // itself.
    std::optional<appareils_lies::Enregistre> copie = groupe_courant(etat);
    if (copie) {
        const std::uint64_t maintenant = etat.services.horloge.ms();
        bool connu = false;
        for (auto& a : copie->appareils)
            if (a.appareil == appareil) {
                a.synchro = a.vu = maintenant;
                connu = true;
            }
        if (!connu) {
            // Its session came before its announcement: the record gets it
            // with its name, and this time, when the announcement arrives.
            const std::lock_guard verrou(etat.verrou_vus);
            etat.synchro_sans_fiche[appareil] = maintenant;
        }
        try {
            enregistrer_groupe(etat, std::move(copie));
        } catch (const Erreur&) {
            // The time of the last sync is shown from the next save.
        }
    }
    // A completed session clears the previous error, even when there is no record or its time
    // could not be saved.
    effacer_erreur_synchro(etat);
}

void noter_non_prises(EtatLiaison& etat, std::uint64_t appareil, std::uint64_t nombre) {
    const std::lock_guard verrou(etat.verrou_vus);
    // An absent entry reads as 0 in vue_liaison, so zero is stored by erasing.
    if (nombre == 0)
        etat.non_prises.erase(appareil);
    else
        etat.non_prises[appareil] = nombre;
}

nlohmann::ordered_json vue_liaison(EtatLiaison& etat) {
    using nlohmann::ordered_json;
    // This and the name are fetched before any lock is taken: the first runs outside code, and the
    // second takes verrou_groupe, which the household block below also takes.
    std::optional<std::string> groupe_radio = etat.services.nom_groupe ? etat.services.nom_groupe() : std::nullopt;
    const std::string nom = nom_appareil_local(etat);

    ordered_json invitation = nullptr;
    {
        const std::lock_guard verrou(etat.verrou_invitation);
        if (etat.invitation) {
            const Invitation& i = *etat.invitation;
            invitation = ordered_json::object();
            invitation["role"] = nom_role_invitation(i.role);
            invitation["numero"] = i.numero;
            invitation["lien"] = std::string(i.lien.octets().begin(), i.lien.octets().end());
            invitation["qr_svg"] = std::string(i.qr_svg.octets().begin(), i.qr_svg.octets().end());
            invitation["expire"] = i.expire;
            invitation["etat"] = radio::reseau::nom_etat_invitation(i.etat.etat);
            // `nom` and `message` exist only in the state that gives them a meaning; the other
            // states leave the key out.
            if (i.etat.etat == radio::reseau::EtatInvitation::liee) invitation["nom"] = i.etat.nom;
            if (i.etat.etat == radio::reseau::EtatInvitation::erreur) invitation["message"] = i.etat.message;
        }
    }

    ordered_json foyer_vue = nullptr;
    {
        const std::lock_guard verrou(etat.verrou_groupe);
        if (etat.groupe) {
            struct Ligne {
                bool joignable;
                // Points into the record's own list, so it is valid only while verrou_groupe is
                // held, that is, to the end of this block.
                const appareils_lies::AppareilConnu* a;
                std::uint64_t non_prises;
                std::optional<std::uint64_t> recues;
            };
            std::vector<Ligne> lignes;
            {
                const std::lock_guard vus(etat.verrou_vus);
                const auto maintenant = etat.services.horloge.monotone();
                for (const auto& a : etat.groupe->appareils) {
                    // A device never heard in this run has no entry and is not reachable. With the
                    // 16 s limit, one heard 15 s ago is reachable and one heard exactly 16 s ago
                    // is not.
                    const auto v = etat.vus.find(a.appareil);
                    // An instant ahead of now counts as just heard.
                    const bool joignable = v != etat.vus.end() && (v->second >= maintenant ||
                                                                  maintenant - v->second < duree_joignable);
                    const auto n = etat.non_prises.find(a.appareil);
                    const auto r = etat.recues_en_cours.find(a.appareil);
                    lignes.push_back({joignable, &a, n == etat.non_prises.end() ? 0 : n->second,
                                      r == etat.recues_en_cours.end() ? std::nullopt : std::optional(r->second)});
                }
            }
            std::int64_t compte = 0, en_attente = 0;
            std::vector<synchro_foyer::VersionRemplacee> remplacees;
            if (etat.services.foyer) {
                // A failing query must not cost the whole view: values read before the failure
                // stay, the others keep their zero or empty start.
                try {
                    const std::lock_guard base(etat.services.foyer->verrou);
                    compte = foyer::compter_lignes_synchro(etat.services.foyer->connexion);
                    en_attente = synchro_foyer::compter_lignes_en_attente(etat.services.foyer->connexion);
                    remplacees = synchro_foyer::versions_remplacees(etat.services.foyer->connexion);
                } catch (const std::exception&) {
                }
            }
            std::optional<std::string> erreur;
            {
                const std::lock_guard e(etat.verrou_erreur);
                erreur = etat.erreur;
            }
            // Reachable devices come first, then the most recently seen; equal ones keep the
            // record's order.
            std::stable_sort(lignes.begin(), lignes.end(), [](const Ligne& x, const Ligne& y) {
                if (x.joignable != y.joignable) return x.joignable;
                return x.a->vu > y.a->vu;
            });
            ordered_json appareils = ordered_json::array();
            for (const auto& l : lignes) {
                ordered_json e;
                e["nom"] = l.a->nom;
                e["vu"] = l.a->vu;
                e["synchro"] = l.a->synchro ? ordered_json(*l.a->synchro) : ordered_json(nullptr);
                e["joignable"] = l.joignable;
                e["non_prises"] = l.non_prises;
                // Only while a session with it is bringing rows in.
                if (l.recues) e["recues"] = *l.recues;
                appareils.push_back(std::move(e));
            }
            foyer_vue = ordered_json::object();
            foyer_vue["nom"] = nom;
            foyer_vue["actif"] = etat.groupe->actif;
            foyer_vue["appareils"] = std::move(appareils);
            foyer_vue["erreur"] = erreur ? ordered_json(*erreur) : ordered_json(nullptr);
            foyer_vue["lignes"] = compte;
            foyer_vue["en_attente"] = en_attente;
            ordered_json liste = ordered_json::array();
            for (auto& v : remplacees) {
                // A version without a stored name borrows that of the known device with the same
                // number. The cast to signed lets numbers from 2^63 up match in their negative
                // form.
                if (!v.de_nom)
                    for (const auto& a : etat.groupe->appareils)
                        if (static_cast<std::int64_t>(a.appareil) == v.de && !a.nom.empty()) v.de_nom = a.nom;
                liste.push_back(synchro_foyer::version_remplacee_en_json(v));
            }
            foyer_vue["remplacees"] = std::move(liste);
        }
    }
    // These four keys are present in every answer; the first three are null when there is nothing
    // to show.
    ordered_json vue;
    vue["foyer"] = std::move(foyer_vue);
    vue["invitation"] = std::move(invitation);
    vue["groupe"] = groupe_radio ? ordered_json(*groupe_radio) : ordered_json(nullptr);
    vue["nom"] = nom;
    return vue;
}

}  // namespace tarvik::app
