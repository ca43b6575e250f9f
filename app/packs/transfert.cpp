// The pack download workers.
#include "app/packs/transfert.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <iostream>
#include <mutex>
#include <optional>
#include <vector>

#include "app/packs/agent_http.h"
#include "app/packs/copie_zst.h"
#include "app/packs/telechargements.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/sha256.h"

namespace tarvik::app {

namespace {

using Instant = std::chrono::steady_clock::time_point;

// Every file's bytes done and expected, and the pack's sums, behind one lock.
class Avancement {
public:
    Avancement(std::vector<std::uint64_t> fait, std::vector<std::uint64_t> attendu, const RapportPack& rapport,
               const HorlogeTelechargement& horloge)
        : fait_(std::move(fait)), attendu_(std::move(attendu)), rapport_(rapport), horloge_(horloge) {
        for (std::size_t i = 0; i < fait_.size(); ++i) {
            somme_fait_ += fait_[i];
            somme_attendu_ += attendu_[i];
        }
        dernier_ = horloge_.maintenant();
    }

    std::uint64_t total() const { return somme_attendu_; }

    // A file's bytes done (at most its expected), reported unless a non-final
    // report comes within 400 ms of the last one.
    void signaler(std::size_t position, const std::string& chemin, std::uint64_t fait, bool final) {
        std::unique_lock verrou(mutex_);
        fait = std::min(fait, attendu_[position]);
        somme_fait_ = somme_fait_ - fait_[position] + fait;
        fait_[position] = fait;
        const Instant maintenant = horloge_.maintenant();
        if (!final && maintenant - dernier_ < intervalle_rapports) return;
        dernier_ = maintenant;
        envoyer(verrou, chemin);
    }

    // The file changes what it downloads (its compressed copy failed): new
    // figures, reported at once.
    void redefinir(std::size_t position, const std::string& chemin, std::uint64_t fait, std::uint64_t attendu) {
        std::unique_lock verrou(mutex_);
        somme_attendu_ = somme_attendu_ - attendu_[position] + attendu;
        attendu_[position] = attendu;
        fait = std::min(fait, attendu);
        somme_fait_ = somme_fait_ - fait_[position] + fait;
        fait_[position] = fait;
        dernier_ = horloge_.maintenant();
        envoyer(verrou, chemin);
    }

    // A report about the whole pack, always sent.
    void signaler_pack() {
        std::unique_lock verrou(mutex_);
        envoyer(verrou, {});
    }

private:
    void envoyer(std::unique_lock<std::mutex>& verrou, const std::string& chemin) {
        const std::uint64_t fait = somme_fait_, total = somme_attendu_;
        verrou.unlock();
        if (rapport_) rapport_(chemin, fait, total);
    }

    std::mutex mutex_;
    std::vector<std::uint64_t> fait_, attendu_;
    std::uint64_t somme_fait_ = 0, somme_attendu_ = 0;
    Instant dernier_;
    const RapportPack& rapport_;
    const HorlogeTelechargement& horloge_;
};

// What the workers of one call share.
struct Appel {
    const std::atomic<bool>& annuler;
    const AgentHttp& agent;
    std::string adresse_pack;
    fs::path dossier;
    const HorlogeTelechargement& horloge;
    Avancement& avancement;
    const RapportReprise& reprise;
    std::atomic<bool> arret{false};  // set by the first failing worker

    bool arreter() const { return annuler.load(std::memory_order_acquire) || arret.load(std::memory_order_acquire); }
};

// One target of the transfer loop: the file itself or its compressed copy.
struct Cible {
    fs::path chemin;
    std::string adresse;
    std::uint64_t octets;
    std::string sha256;  // empty: not compared
    std::size_t position;
    const std::string& nom;  // the manifest's chemin, for the reports
};

std::uint64_t taille_ou_zero(const fs::path& chemin) { return taille_fichier_regulier(chemin).value_or(0); }

void retirer(const fs::path& chemin) {
    std::error_code ec;
    fs::remove(chemin, ec);
}

enum class Arret { aucun, annule, trop, plage, statut, fichier };

// A failure of the server or of the way to it (no answer, a dropped
// connection, an error status), as opposed to one of the storage or of the
// file's content.
struct EchecServeur : Erreur {
    EchecServeur(std::string texte, long statut_http = 0) : Erreur(std::move(texte)), statut(statut_http) {}
    long statut;  // the answer's error status; 0: no answer
};

// The attempts at a file all failed on its server: the download ends.
struct ServeurPerdu : Erreur {
    explicit ServeurPerdu(long statut) : Erreur(serveur_packs_perdu(statut)) {}
};

// One answer being received into the target.
struct Reception {
    Appel& appel;
    const Cible& cible;
    CURL* curl;
    std::uint64_t depart;                    // the target's size when the request left
    std::optional<std::uint64_t> plage;      // the last answer's Content-Range start
    std::optional<FichierEcrit> fichier;
    std::optional<Sha256> sha;
    std::uint64_t ecrits = 0;                // the target's size as written
    Arret arret = Arret::aucun;
    long statut = 0;
    std::optional<Erreur> echec_fichier;
    // The request's start, then its last header or body bytes: the real
    // clock's, as the server's silence is (the injected one paces the waits).
    Instant dernier_signe = std::chrono::steady_clock::now();

    // Decides from the answer where its body goes. False when it must not be written.
    bool ouvrir() {
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &statut);
        if (statut < 200 || statut >= 300) {
            arret = Arret::statut;
            return false;
        }
        bool ajout = false;
        if (statut == 206) {
            // Appended only where it continues the file; any other range
            // would corrupt it.
            if (plage != depart) {
                arret = Arret::plage;
                return false;
            }
            ajout = depart > 0;
        }
        try {
            fichier.emplace(cible.chemin, ajout);
        } catch (const Erreur& e) {
            echec_fichier = e;
            arret = Arret::fichier;
            return false;
        }
        ecrits = ajout ? depart : 0;
        if (!ajout) sha.emplace();
        return true;
    }

    bool recevoir(const std::uint8_t* donnees, std::size_t n) {
        dernier_signe = std::chrono::steady_clock::now();
        if (appel.arreter()) {
            arret = Arret::annule;
            return false;
        }
        if (!fichier && !ouvrir()) return false;
        if (n > cible.octets - ecrits) {
            arret = Arret::trop;
            return false;
        }
        try {
            fichier->ecrire({donnees, n});
        } catch (const Erreur& e) {
            echec_fichier = e;
            arret = Arret::fichier;
            return false;
        }
        if (sha) sha->ajouter(donnees, n);
        ecrits += n;
        appel.avancement.signaler(cible.position, cible.nom, ecrits, false);
        return true;
    }
};

std::size_t recevoir_corps(char* donnees, std::size_t, std::size_t n, void* contexte) {
    return static_cast<Reception*>(contexte)->recevoir(reinterpret_cast<const std::uint8_t*>(donnees), n) ? n : 0;
}

bool commence_par_sans_casse(std::string_view ligne, std::string_view debut) {
    if (ligne.size() < debut.size()) return false;
    for (std::size_t i = 0; i < debut.size(); ++i)
        if ((ligne[i] | 0x20) != (debut[i] | 0x20)) return false;
    return true;
}

std::size_t recevoir_entete(char* donnees, std::size_t, std::size_t n, void* contexte) {
    auto* r = static_cast<Reception*>(contexte);
    r->dernier_signe = std::chrono::steady_clock::now();
    const std::string_view ligne(donnees, n);
    constexpr std::string_view nom = "content-range:";
    if (ligne.starts_with("HTTP/")) r->plage.reset();  // each answer of a redirect chain has its own
    else if (commence_par_sans_casse(ligne, nom)) r->plage = debut_plage_contenu(ligne.substr(nom.size()));
    return n;
}

struct LibereMulti {
    void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};
struct LibereEntetes {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// Runs the request, looking at the flags at least every 100 ms even while
// nothing arrives. Nothing when the flags stopped it first;
// CURLE_OPERATION_TIMEDOUT, said in `detail`, once the server has sent
// nothing for the agent's `lecture`, the connection's time included
// (curl's own low-speed check averages the last seconds, and would take
// some five seconds more to see a server that stopped mid-file).
std::optional<CURLcode> executer(CURL* curl, const Appel& appel, const Reception& r, char* detail) {
    const std::unique_ptr<CURLM, LibereMulti> multi(curl_multi_init());
    if (!multi || curl_multi_add_handle(multi.get(), curl) != CURLM_OK)
        throw Erreur("client HTTP indisponible", "HTTP client unavailable");
    std::optional<CURLcode> resultat;
    for (;;) {
        int actifs = 0;
        if (curl_multi_perform(multi.get(), &actifs) != CURLM_OK) break;
        int restants = 0;
        while (CURLMsg* m = curl_multi_info_read(multi.get(), &restants))
            if (m->msg == CURLMSG_DONE) resultat = m->data.result;
        if (resultat || actifs == 0) break;
        if (appel.arreter()) break;
        if (std::chrono::steady_clock::now() - r.dernier_signe >= appel.agent.lecture) {
            resultat = CURLE_OPERATION_TIMEDOUT;
            break;
        }
        curl_multi_poll(multi.get(), nullptr, 0, 100, nullptr);
    }
    curl_multi_remove_handle(multi.get(), curl);
    if (resultat == CURLE_OPERATION_TIMEDOUT && !detail[0])
        std::snprintf(detail, CURL_ERROR_SIZE, "aucun octet reçu depuis %lld s",
                      static_cast<long long>(appel.agent.lecture.count()));
    return resultat;
}

std::string texte_cible(const Cible& c, std::string_view suite) { return c.adresse + " : " + std::string(suite); }

// One attempt: the target's digest when it was written from its first byte.
std::optional<std::string> tentative(Appel& appel, const Cible& cible) {
    std::optional<std::uint64_t> taille = taille_fichier_regulier(cible.chemin);
    if (taille == cible.octets) {
        appel.avancement.signaler(cible.position, cible.nom, cible.octets, false);
        return std::nullopt;
    }
    if (taille > cible.octets) {
        std::error_code ec;
        fs::remove(cible.chemin, ec);
        if (ec) throw Erreur::systeme("suppression de " + cible.chemin.string(), ec.value());
        taille = 0;
    }
    const std::uint64_t depart = taille.value_or(0);

    RequeteHttp curl = preparer_requete(appel.agent, cible.adresse);
    char detail[CURL_ERROR_SIZE] = {};
    std::unique_ptr<curl_slist, LibereEntetes> entetes;
    if (depart > 0) {
        const std::string plage = "Range: bytes=" + std::to_string(depart) + "-";
        entetes.reset(curl_slist_append(nullptr, plage.c_str()));
        if (!entetes) throw Erreur("client HTTP indisponible", "HTTP client unavailable");
        curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, entetes.get());
    }
    Reception r{appel, cible, curl.get(), depart};
    curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, detail);
    curl_easy_setopt(curl.get(), CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_BUFFERSIZE, static_cast<long>(taille_bloc_pack));
    curl_easy_setopt(curl.get(), CURLOPT_HEADERFUNCTION, recevoir_entete);
    curl_easy_setopt(curl.get(), CURLOPT_HEADERDATA, &r);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, recevoir_corps);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &r);
    const std::optional<CURLcode> code = executer(curl.get(), appel, r, detail);

    // What was written stays, on storage, for the next attempt or download.
    const auto garder = [&] {
        if (r.fichier) {
            r.fichier->synchroniser();
            r.fichier->fermer();
        }
    };
    if (!code && !appel.arreter()) throw EchecServeur(texte_cible(cible, "le client HTTP a échoué"));
    if (!code || r.arret == Arret::annule) {
        garder();
        throw Erreur(std::string(message_annulation));
    }
    switch (r.arret) {
        case Arret::trop:
            r.fichier.reset();
            retirer(cible.chemin);
            throw Erreur(texte_cible(cible, "le serveur envoie plus que la taille annoncée par le manifeste."));
        case Arret::plage:
            retirer(cible.chemin);
            throw Erreur(texte_cible(cible, "réponse partielle d'une autre plage que celle demandée, reprise depuis le début."));
        case Arret::statut:
            throw EchecServeur(texte_cible(cible, "statut HTTP " + std::to_string(r.statut)), r.statut);
        case Arret::fichier:
            if (r.fichier) r.fichier->fermer();
            throw *r.echec_fichier;
        default:
            break;
    }
    if (*code != CURLE_OK) {
        long statut = 0;
        curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &statut);
        if (statut == 416) {
            retirer(cible.chemin);
            throw Erreur(texte_cible(cible, "plage refusée (416), reprise depuis le début."));
        }
        // A body that ended early is judged by its size below; any other
        // failure during the body keeps what came.
        if (!r.fichier) throw EchecServeur(texte_cible(cible, description_curl(*code, detail)), statut >= 400 ? statut : 0);
        if (*code != CURLE_PARTIAL_FILE) {
            r.fichier->fermer();
            throw EchecServeur(texte_cible(cible, description_curl(*code, detail)));
        }
    }
    if (!r.fichier && !r.ouvrir()) {  // an answer without a body
        if (r.arret == Arret::fichier) throw *r.echec_fichier;
        if (r.arret == Arret::plage) {
            retirer(cible.chemin);
            throw Erreur(texte_cible(cible, "réponse partielle d'une autre plage que celle demandée, reprise depuis le début."));
        }
        throw EchecServeur(texte_cible(cible, "statut HTTP " + std::to_string(r.statut)), r.statut);
    }
    if (cible.octets >= seuil_synchronisation) r.fichier->synchroniser();
    r.fichier->fermer();
    appel.avancement.signaler(cible.position, cible.nom, r.ecrits, false);
    if (r.ecrits != cible.octets)
        throw Erreur(texte_cible(cible, "fichier incomplet (" + std::to_string(r.ecrits) + " octets sur " +
                                            std::to_string(cible.octets) + ")."));
    if (!r.sha) return std::nullopt;
    std::string empreinte = r.sha->hexadecimal();
    if (!cible.sha256.empty() && !meme_empreinte(empreinte, cible.sha256)) {
        retirer(cible.chemin);
        throw Erreur(texte_cible(cible, "empreinte SHA-256 incorrecte, fichier supprimé pour nouvel essai."));
    }
    return empreinte;
}

// Attempts until one succeeds, a flag is set, or eight in a row brought no
// byte beyond the largest size the target reached: a server whose file is
// shorter than announced (short body, then 416, then short again) must end.
std::optional<std::string> boucle_transfert(Appel& appel, const Cible& cible) {
    const std::uint64_t initial = taille_ou_zero(cible.chemin);
    std::uint64_t plus_grand = initial <= cible.octets ? initial : 0;
    for (unsigned essai = 1;; ) {
        try {
            return tentative(appel, cible);
        } catch (const Erreur& e) {
            const std::uint64_t apres = taille_ou_zero(cible.chemin);
            const bool croissance = apres > plus_grand;
            plus_grand = std::max(plus_grand, apres);
            if (appel.arreter()) throw;
            if (essai >= tentatives_sans_progres) {
                // The page gets the sentence; the address and the client's words go to the log.
                const auto* serveur = dynamic_cast<const EchecServeur*>(&e);
                if (!serveur) throw;
                std::cerr << "pack : " << e.what() << " (" << essai << " essais)\n";
                throw ServeurPerdu(serveur->statut);
            }
            const auto attente = croissance ? std::chrono::seconds(2) : std::chrono::seconds(std::min(5u * essai, 30u));
            essai = croissance ? 1 : essai + 1;
            if (appel.reprise) {
                try {
                    appel.reprise(cible.nom, essai, tentatives_sans_progres, attente);
                } catch (const std::exception&) {
                    // A report that cannot be sent costs nothing of the download.
                }
            }
            if (!attendre_sauf_annulation(attente, appel.annuler, appel.arret, appel.horloge))
                throw Erreur(std::string(message_annulation));
        }
    }
}

fs::path avec_suffixe(const fs::path& p, std::string_view suffixe) { return fs::path(p.string() + std::string(suffixe)); }

// The compressed copy is complete: expands it and takes the file's name.
std::string expanser(Appel& appel, const fs::path& copie, const fs::path& chemin, const FichierPaquet& f,
                     std::size_t position, std::uint64_t octets_copie) {
    const fs::path decomp = avec_suffixe(chemin, ".decomp");
    const CopieExpansee e = expanser_copie_zst(copie, decomp, f.octets, [&appel] { return appel.arreter(); });
    if (e.octets != f.octets)
        throw Erreur(copie.string() + " décompressé incomplet (" + std::to_string(e.octets) + " octets sur " +
                     std::to_string(f.octets) + ").");
    if (!e.flux_complet) throw Erreur("décompression zstd de " + copie.string() + " : flux tronqué");
    if (!meme_empreinte(e.sha256, f.sha256)) throw Erreur(f.chemin + " décompressé ne correspond pas à son empreinte.");
    std::error_code ec;
    fs::rename(decomp, chemin, ec);
    if (ec) throw Erreur::systeme("mise en place de " + chemin.string(), ec.value());
    retirer(copie);
    appel.avancement.signaler(position, f.chemin, octets_copie, true);
    return e.sha256;
}

std::optional<std::string> telecharger_fichier_pack(Appel& appel, const FichierPaquet& f,
                                                    const std::optional<EntreeZst>& zst, std::size_t position) {
    const fs::path chemin = *chemin_telecharge(appel.dossier, f.chemin);
    std::error_code ec;
    fs::create_directories(chemin.parent_path(), ec);
    if (ec) throw Erreur::systeme("création de " + chemin.parent_path().string(), ec.value());
    const std::string adresse = adresse_fichier_pack(appel.adresse_pack, f.chemin);

    if (zst) {
        const Cible copie{avec_suffixe(chemin, ".zst"), adresse + ".zst", zst->octets, zst->sha256, position, f.chemin};
        try {
            (void)boucle_transfert(appel, copie);
            return expanser(appel, copie.chemin, chemin, f, position, zst->octets);
        } catch (const ServeurPerdu&) {
            throw;  // the uncompressed file lies on the same server
        } catch (const Erreur&) {
            retirer(avec_suffixe(chemin, ".decomp"));
            if (appel.arreter()) throw;
            // The file itself, uncompressed, is the last resort.
            retirer(copie.chemin);
            appel.avancement.redefinir(position, f.chemin, taille_ou_zero(chemin), f.octets);
        }
    }
    const Cible plein{chemin, adresse, f.octets, f.sha256, position, f.chemin};
    std::optional<std::string> empreinte = boucle_transfert(appel, plein);
    appel.avancement.signaler(position, f.chemin, f.octets, true);
    return empreinte;
}

}  // namespace

Erreur serveur_packs_perdu(long statut_http) {
    const std::string n = std::to_string(tentatives_sans_progres);
    if (statut_http > 0) {
        const std::string statut = std::to_string(statut_http);
        return Erreur("Le serveur de packs répond par une erreur (statut HTTP " + statut +
                          ") : le téléchargement s'est arrêté après " + n + " essais. Il reprendra là où il s'est arrêté.",
                      "The pack server answers with an error (HTTP status " + statut + "): the download stopped after " +
                          n + " attempts. It will resume where it stopped.");
    }
    return Erreur("Le serveur de packs ne répond plus : le téléchargement s'est arrêté après " + n +
                      " essais. Il reprendra là où il s'est arrêté.",
                  "The pack server no longer answers: the download stopped after " + n +
                      " attempts. It will resume where it stopped.");
}

bool attendre_sauf_annulation(std::chrono::steady_clock::duration duree, const std::atomic<bool>& annuler,
                              const std::atomic<bool>& arret, const HorlogeTelechargement& horloge) {
    const Instant echeance = horloge.maintenant() + duree;
    for (;;) {
        if (annuler.load(std::memory_order_acquire) || arret.load(std::memory_order_acquire)) return false;
        const Instant maintenant = horloge.maintenant();
        if (maintenant >= echeance) return true;
        horloge.dormir(std::min<std::chrono::steady_clock::duration>(echeance - maintenant, pas_attente));
    }
}

EmpreintesConnues traiter_fichiers_pack(const std::atomic<bool>& annuler, const AgentHttp& agent,
                                        std::string_view adresse_pack, const fs::path& dossier,
                                        const Manifeste& manifeste, const IndexZst& index, const RapportPack& rapport,
                                        const HorlogeTelechargement& horloge, const RapportReprise& reprise) {
    const auto& fichiers = manifeste.fichiers;
    std::vector<std::uint64_t> fait(fichiers.size()), attendu(fichiers.size());
    std::vector<std::optional<EntreeZst>> copies(fichiers.size());
    std::vector<std::pair<std::uint64_t, std::size_t>> travail;  // (bytes remaining, position)
    for (std::size_t i = 0; i < fichiers.size(); ++i) {
        const FichierPaquet& f = fichiers[i];
        const auto chemin = chemin_telecharge(dossier, f.chemin);
        if (!chemin) throw Erreur("chemin refusé dans le manifeste : " + citer_chemin(f.chemin));
        copies[i] = entree_zst_utilisable(index, f);
        attendu[i] = copies[i] ? copies[i]->octets : f.octets;
        if (taille_fichier_regulier(*chemin) == f.octets) {
            fait[i] = attendu[i];
            retirer(avec_suffixe(*chemin, ".zst"));
            retirer(avec_suffixe(*chemin, ".decomp"));
            continue;
        }
        fait[i] = copies[i] ? std::min(taille_ou_zero(avec_suffixe(*chemin, ".zst")), attendu[i])
                            : std::min(taille_ou_zero(*chemin), attendu[i]);
        travail.emplace_back(attendu[i] - fait[i], i);
    }
    std::stable_sort(travail.begin(), travail.end(), [](const auto& a, const auto& b) { return a.first > b.first; });

    Avancement avancement(std::move(fait), std::move(attendu), rapport, horloge);
    if (avancement.total() != 0) avancement.signaler_pack();
    if (travail.empty()) return {};

    Appel appel{annuler, agent, std::string(adresse_pack), dossier, horloge, avancement, reprise};
    std::mutex verrou;  // the queue, the digests and the first failure
    std::deque<std::size_t> file;
    for (const auto& [reste, position] : travail) file.push_back(position);
    EmpreintesConnues empreintes;
    std::optional<Erreur> premiere;
    const auto echouer = [&](Erreur e) {
        appel.arret.store(true, std::memory_order_release);
        std::lock_guard garde(verrou);
        if (!premiere) premiere = std::move(e);
    };
    const auto ouvrier = [&] {
        while (!appel.arreter()) {
            std::size_t position = 0;
            {
                std::lock_guard garde(verrou);
                if (file.empty()) return;
                position = file.front();
                file.pop_front();
            }
            try {
                auto empreinte = telecharger_fichier_pack(appel, fichiers[position], copies[position], position);
                if (empreinte) {
                    std::lock_guard garde(verrou);
                    empreintes[fichiers[position].chemin] = std::move(*empreinte);
                }
            } catch (const Erreur& e) {
                echouer(e);
                return;
            } catch (const std::exception& e) {
                echouer(Erreur(e.what()));
                return;
            }
        }
    };
    {
        const std::size_t nombre = std::min<std::size_t>(std::max<std::size_t>(fichiers.size(), 1), 4);
        std::vector<std::jthread> ouvriers;
        try {
            for (std::size_t i = 0; i < nombre; ++i) ouvriers.emplace_back(ouvrier);
        } catch (const std::system_error& e) {
            echouer(Erreur(std::string("démarrage des téléchargements : ") + e.what()));
        }
    }  // every worker has ended here
    if (premiere) throw *premiere;
    if (annuler.load(std::memory_order_acquire)) throw Erreur(std::string(message_annulation));
    avancement.signaler_pack();
    return empreintes;
}

}  // namespace tarvik::app
