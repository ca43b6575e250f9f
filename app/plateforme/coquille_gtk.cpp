// The shell on GTK 3 + WebKitGTK 4.1: one window "main" holding a web view
// that shows the embedded interface (scheme `interface`), posts commands on
// the scheme `ipc`, and reads the program's other schemes. WebKit objects
// belong to the main thread: everything that answers from another thread
// (commands, scheme handlers, events, channels) is posted to it.
#include <gio/gunixinputstream.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <mutex>
#include <utility>

#include "app/commandes/permissions.h"
#include "app/execution/journal_demarrage.h"
#include "app/plateforme/coquille.h"
#include "app/plateforme/interface_embarquee.h"
#include "moteur/commun/erreur.h"
#include "moteur/commun/ressources.h"

namespace tarvik::ressources {
std::span<const Ressource> scripts_coquille();
}

namespace tarvik::app {

namespace {

constexpr std::string_view origine_interface = "interface://app";

// Our scheme answers other than the interface's own pages: no script runs in them.
constexpr const char* politique_schemas = "script-src 'none'; object-src 'none'; base-uri 'none'; form-action 'none'";

void sur_principal(std::function<void()> travail) {
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer d) -> gboolean {
            (*static_cast<std::function<void()>*>(d))();
            return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(travail)),
        [](gpointer d) { delete static_cast<std::function<void()>*>(d); });
}

bool sur_fil_principal() { return g_main_context_is_owner(g_main_context_default()); }

// A request kept alive until it is answered; released on the main thread.
class RequeteRetenue {
public:
    explicit RequeteRetenue(WebKitURISchemeRequest* r) : requete_(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(r))) {}
    RequeteRetenue(const RequeteRetenue&) = delete;
    RequeteRetenue& operator=(const RequeteRetenue&) = delete;
    ~RequeteRetenue() {
        WebKitURISchemeRequest* r = requete_;
        if (sur_fil_principal()) g_object_unref(r);
        else sur_principal([r] { g_object_unref(r); });
    }
    WebKitURISchemeRequest* get() const { return requete_; }

private:
    WebKitURISchemeRequest* requete_;
};

void finir(WebKitURISchemeRequest* requete, ReponseSchema reponse) {
    GInputStream* flux;
    gint64 taille;
    if (auto* octets = std::get_if<Octets>(&reponse.corps)) {
        GBytes* b = g_bytes_new(octets->data(), octets->size());
        flux = g_memory_input_stream_new_from_bytes(b);
        g_bytes_unref(b);
        taille = static_cast<gint64>(octets->size());
    } else {
        auto& fichier = std::get<FichierOuvert>(reponse.corps);
        taille = static_cast<gint64>(fichier.taille);
        flux = g_unix_input_stream_new(fichier.liberer(), TRUE);
    }
    WebKitURISchemeResponse* r = webkit_uri_scheme_response_new(flux, taille);
    webkit_uri_scheme_response_set_status(r, static_cast<guint>(reponse.statut), nullptr);
    SoupMessageHeaders* entetes = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [nom, valeur] : reponse.entetes) {
        soup_message_headers_append(entetes, nom.c_str(), valeur.c_str());
        if (g_ascii_strcasecmp(nom.c_str(), "Content-Type") == 0)
            webkit_uri_scheme_response_set_content_type(r, valeur.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(r, entetes);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(requete, r);
    g_object_unref(r);
    g_object_unref(flux);
}

Entetes entetes_requete(WebKitURISchemeRequest* requete) {
    Entetes entetes;
    if (SoupMessageHeaders* h = webkit_uri_scheme_request_get_http_headers(requete))
        soup_message_headers_foreach(
            h,
            [](const char* nom, const char* valeur, gpointer d) {
                static_cast<Entetes*>(d)->emplace_back(nom, valeur);
            },
            &entetes);
    return entetes;
}

Octets corps_requete(WebKitURISchemeRequest* requete) {
    Octets corps;
    GInputStream* flux = webkit_uri_scheme_request_get_http_body(requete);
    if (!flux) return corps;
    std::uint8_t tampon[16384];
    while (true) {
        const gssize n = g_input_stream_read(flux, tampon, sizeof tampon, nullptr, nullptr);
        if (n <= 0) break;
        corps.insert(corps.end(), tampon, tampon + n);
    }
    g_object_unref(flux);
    return corps;
}

class RepondeurSchemaGtk final : public RepondeurSchema {
public:
    explicit RepondeurSchemaGtk(WebKitURISchemeRequest* r) : requete_(std::make_shared<RequeteRetenue>(r)) {}
    ~RepondeurSchemaGtk() override {
        if (!repondu_) repondre({500, {{"Access-Control-Allow-Origin", "*"}}, Octets{}});
    }
    void repondre(ReponseSchema reponse) override {
        if (repondu_.exchange(true)) return;
        reponse.entetes.emplace_back("Content-Security-Policy", politique_schemas);
        auto partage = std::make_shared<ReponseSchema>(std::move(reponse));
        sur_principal([requete = requete_, partage] { finir(requete->get(), std::move(*partage)); });
    }

private:
    std::shared_ptr<RequeteRetenue> requete_;
    std::atomic<bool> repondu_{false};
};

// Answers one posted command over `ipc`: JSON, raw bytes, or the failure
// sentence with status 400 (the bridge rejects the promise with it).
class RepondeurIpc final : public Repondeur {
public:
    RepondeurIpc(WebKitURISchemeRequest* r, std::string origine)
        : requete_(std::make_shared<RequeteRetenue>(r)), origine_(std::move(origine)) {}
    ~RepondeurIpc() override {
        // A call dropped unanswered (wrong key) still releases the request.
        if (!repondu_.exchange(true)) envoyer({403, cors(), Octets{}});
    }
    void reussir(Resultat resultat) override {
        if (repondu_.exchange(true)) return;
        ReponseSchema r{200, cors(), Octets{}};
        if (const auto texte = texte_json(resultat)) {
            r.entetes.emplace_back("Content-Type", "application/json");
            r.corps = Octets(texte->begin(), texte->end());
        } else {
            auto octets = std::move(std::get<Octets>(resultat));
            r.entetes.emplace_back("Content-Type", std::string(type_octets(octets)));
            r.entetes.emplace_back("X-Content-Type-Options", "nosniff");
            r.corps = std::move(octets);
        }
        envoyer(std::move(r));
    }
    void echouer(std::string phrase) override {
        if (repondu_.exchange(true)) return;
        ReponseSchema r{400, cors(), Octets(phrase.begin(), phrase.end())};
        r.entetes.emplace_back("Content-Type", "text/plain; charset=utf-8");
        envoyer(std::move(r));
    }

private:
    Entetes cors() const { return {{"Access-Control-Allow-Origin", origine_}}; }
    void envoyer(ReponseSchema r) {
        auto partage = std::make_shared<ReponseSchema>(std::move(r));
        sur_principal([requete = requete_, partage] {
            finir(requete->get(), std::move(*partage));
            static bool premiere = true;  // main thread only
            if (std::exchange(premiere, false)) noter_demarrage("premiere-reponse");
        });
    }

    std::shared_ptr<RequeteRetenue> requete_;
    std::string origine_;
    std::atomic<bool> repondu_{false};
};

std::string decoder_pourcent(std::string_view texte) {
    char* brut = g_uri_unescape_segment(texte.data(), texte.data() + texte.size(), nullptr);
    std::string s = brut ? brut : "";
    g_free(brut);
    return s;
}

class CoquilleGtk final : public Coquille {
public:
    explicit CoquilleGtk(std::string cle) : cle_(std::move(cle)) {}

    void enregistrer_schema(std::string nom, GestionnaireSchema gestionnaire) override {
        schemas_.emplace_back(std::move(nom), std::move(gestionnaire));
    }
    void definir_preparation(std::function<void()> preparation) override { preparation_ = std::move(preparation); }
    void definir_commandes(std::function<void(AppelPoste&&)> poster) override { poster_ = std::move(poster); }

    void construire(std::shared_ptr<const ContexteApplication> contexte) override {
        if (!contexte || !trouver_ressource(contexte->interface, contexte->fenetre.contenu))
            throw Erreur("interface embarquée absente");
        const Ressource* pont = trouver_ressource(ressources::scripts_coquille(), "pont.js");
        if (!pont) throw Erreur("pont de l'interface absent");
        script_pont_ = std::string(pont->texte());
        const std::string marque = "@CLE_INVOCATION@";
        const std::size_t i = script_pont_.find(marque);
        if (i == std::string::npos) throw Erreur("pont de l'interface sans clé");
        script_pont_.replace(i, marque.size(), cle_);
        contexte_ = std::move(contexte);
    }

    int executer(int argc, char** argv, std::function<void(const EvenementExecution&)> evenements) override {
        evenements_ = std::move(evenements);
        application_ = gtk_application_new(contexte_->identifiant.c_str(), G_APPLICATION_HANDLES_OPEN);
        g_signal_connect(application_, "activate", G_CALLBACK(+[](GtkApplication*, gpointer moi) {
                             static_cast<CoquilleGtk*>(moi)->ouvrir_fenetre();
                         }),
                         this);
        g_signal_connect(application_, "open",
                         G_CALLBACK(+[](GApplication*, GFile** fichiers, gint n, const gchar*, gpointer moi) {
                             static_cast<CoquilleGtk*>(moi)->ouvrir(fichiers, n);
                         }),
                         this);
        g_signal_connect(application_, "shutdown", G_CALLBACK(+[](GApplication*, gpointer moi) {
                             auto* c = static_cast<CoquilleGtk*>(moi);
                             c->page_a_nous_ = false;
                             if (c->evenements_) c->evenements_({EvenementExecution::Nature::sortie, {}});
                         }),
                         this);
        boucle_active_ = true;
        const int statut = g_application_run(G_APPLICATION(application_), argc, argv);
        boucle_active_ = false;
        g_object_unref(application_);
        application_ = nullptr;
        if (!dossier_web_.empty()) {
            std::error_code ignoree;
            std::filesystem::remove_all(dossier_web_, ignoree);
        }
        const int demande = statut_demande_.load();
        return demande >= 0 ? demande : statut;
    }

    void quitter(int statut) override {
        statut_demande_ = statut;
        sur_principal([this] {
            if (application_) g_application_quit(G_APPLICATION(application_));
        });
    }

    void emettre(std::string_view evenement, const nlohmann::ordered_json& charge) override {
        const auto texte = [](const auto& j) {
            return j.dump(-1, ' ', true, std::remove_cvref_t<decltype(j)>::error_handler_t::replace);
        };
        executer_dans_page("window.__TARVIK_EVENEMENT__ && window.__TARVIK_EVENEMENT__(" +
                           texte(nlohmann::json(std::string(evenement))) + "," + texte(charge) + ")");
    }

    bool envoyer_canal(std::uint64_t canal, const nlohmann::json& message) override {
        if (!page_a_nous_) return false;
        executer_dans_page("window.__TARVIK_CANAL__ && window.__TARVIK_CANAL__(" + std::to_string(canal) + "," +
                           message.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace) + ")");
        return true;
    }

    // From a command's thread: the view belongs to the main thread, which sets it.
    void regler_zoom(const std::string& vue, double facteur) override {
        auto promesse = std::make_shared<std::promise<void>>();
        auto futur = promesse->get_future();
        sur_principal([this, vue, facteur, promesse] {
            if (!vue_ || vue != contexte_->fenetre.etiquette) {
                promesse->set_exception(std::make_exception_ptr(Erreur("vue web « " + vue + " » introuvable")));
                return;
            }
            webkit_web_view_set_zoom_level(vue_, facteur);
            promesse->set_value();
        });
        attendre(futur, std::chrono::seconds(5));
        futur.get();
    }

    // GTK's native chooser (the desktop portal's under a sandbox), modal
    // over the window; the command's thread waits for the user's answer.
    std::optional<std::string> choisir_dossier(const std::string& vue) override {
        using Promesse = std::promise<std::optional<std::string>>;
        auto promesse = std::make_shared<Promesse>();
        auto futur = promesse->get_future();
        sur_principal([this, vue, promesse] {
            if (!fenetre_ || vue != contexte_->fenetre.etiquette) {
                promesse->set_exception(std::make_exception_ptr(Erreur("vue web « " + vue + " » introuvable")));
                return;
            }
            GtkFileChooserNative* choix = gtk_file_chooser_native_new(
                "Choisir un dossier", GTK_WINDOW(fenetre_), GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "Choisir", "Annuler");
            gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(choix), TRUE);
            g_signal_connect_data(
                choix, "response", G_CALLBACK(+[](GtkNativeDialog* d, gint reponse, gpointer p) {
                    std::optional<std::string> dossier;
                    if (reponse == GTK_RESPONSE_ACCEPT)
                        if (gchar* nom = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(d))) {
                            dossier = nom;
                            g_free(nom);
                        }
                    try {
                        (*static_cast<std::shared_ptr<Promesse>*>(p))->set_value(std::move(dossier));
                    } catch (const std::future_error&) {
                    }
                    g_object_unref(d);
                }),
                new std::shared_ptr<Promesse>(promesse),
                [](gpointer p, GClosure*) { delete static_cast<std::shared_ptr<Promesse>*>(p); }, GConnectFlags(0));
            gtk_native_dialog_show(GTK_NATIVE_DIALOG(choix));
        });
        attendre(futur, std::nullopt);
        return futur.get();
    }

private:
    // Waits for the main thread's answer while the event loop runs, at most `limite`.
    template <class T>
    void attendre(std::future<T>& futur, std::optional<std::chrono::seconds> limite) {
        const auto debut = std::chrono::steady_clock::now();
        while (futur.wait_for(std::chrono::milliseconds(200)) != std::future_status::ready) {
            if (!boucle_active_) throw Erreur("la fenêtre est fermée");
            if (limite && std::chrono::steady_clock::now() - debut > *limite) throw Erreur("la vue web ne répond pas");
        }
    }

    // Posted in order, so one channel's messages arrive in the order sent.
    void executer_dans_page(std::string script) {
        sur_principal([this, script = std::move(script)] {
            if (!vue_ || !page_a_nous_) return;
            webkit_web_view_evaluate_javascript(vue_, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                                nullptr, nullptr, nullptr, nullptr);
        });
    }

    static bool page_interface(const char* uri) { return uri && std::string_view(uri).starts_with(adresse_interface); }

    void ouvrir(GFile** fichiers, gint n) {
        ouvrir_fenetre();
        EvenementExecution e{EvenementExecution::Nature::ouverture, {}};
        for (gint i = 0; i < n; ++i) {
            char* uri = g_file_get_uri(fichiers[i]);
            if (uri) e.urls.emplace_back(uri);
            g_free(uri);
        }
        if (evenements_) evenements_(e);
    }

    void enregistrer_schemas(WebKitWebContext* contexte) {
        WebKitSecurityManager* securite = webkit_web_context_get_security_manager(contexte);
        webkit_web_context_register_uri_scheme(
            contexte, std::string(schema_interface).c_str(),
            +[](WebKitURISchemeRequest* r, gpointer moi) {
                auto* c = static_cast<CoquilleGtk*>(moi);
                try {
                    finir(r, servir_interface(*c->contexte_, webkit_uri_scheme_request_get_path(r)));
                } catch (const std::exception& e) {
                    finir(r, {500, {}, Octets{}});
                }
            },
            this, nullptr);
        webkit_security_manager_register_uri_scheme_as_secure(securite, std::string(schema_interface).c_str());

        webkit_web_context_register_uri_scheme(
            contexte, "ipc", +[](WebKitURISchemeRequest* r, gpointer moi) { static_cast<CoquilleGtk*>(moi)->ipc(r); },
            this, nullptr);
        webkit_security_manager_register_uri_scheme_as_secure(securite, "ipc");
        webkit_security_manager_register_uri_scheme_as_cors_enabled(securite, "ipc");

        for (auto& [nom, gestionnaire] : schemas_) {
            webkit_web_context_register_uri_scheme(
                contexte, nom.c_str(),
                +[](WebKitURISchemeRequest* r, gpointer g) {
                    RequeteSchema requete{webkit_uri_scheme_request_get_uri(r), webkit_uri_scheme_request_get_path(r),
                                          webkit_uri_scheme_request_get_http_method(r), entetes_requete(r)};
                    (*static_cast<GestionnaireSchema*>(g))(std::move(requete),
                                                           std::make_unique<RepondeurSchemaGtk>(r));
                },
                &gestionnaire, nullptr);
            webkit_security_manager_register_uri_scheme_as_secure(securite, nom.c_str());
            webkit_security_manager_register_uri_scheme_as_cors_enabled(securite, nom.c_str());
        }
    }

    void ipc(WebKitURISchemeRequest* requete) {
        static bool premiere = true;  // main thread only
        if (std::exchange(premiere, false)) noter_demarrage("premiere-commande");
        WebKitWebView* vue = webkit_uri_scheme_request_get_web_view(requete);
        const char* adresse = vue ? webkit_web_view_get_uri(vue) : nullptr;
        std::string page = adresse ? adresse : "";
        Entetes entetes = entetes_requete(requete);
        // The browser sets Origin; a frame of another origin does not pass for the page.
        std::string origine(origine_interface);
        for (const auto& [nom, valeur] : entetes)
            if (g_ascii_strcasecmp(nom.c_str(), "Origin") == 0 && valeur != origine_interface) page = origine = valeur;
        const std::string methode = webkit_uri_scheme_request_get_http_method(requete);
        if (methode == "OPTIONS") {
            finir(requete, {204,
                            {{"Access-Control-Allow-Origin", origine},
                             {"Access-Control-Allow-Methods", "POST"},
                             {"Access-Control-Allow-Headers", "*"},
                             {"Access-Control-Max-Age", "600"}},
                            Octets{}});
            return;
        }
        std::string cle;
        bool json = true;
        Entetes gardes;
        for (auto& [nom, valeur] : entetes) {
            if (g_ascii_strcasecmp(nom.c_str(), "Tarvik-Cle") == 0) cle = valeur;
            else {
                if (g_ascii_strcasecmp(nom.c_str(), "Content-Type") == 0)
                    json = std::string_view(valeur).starts_with("application/json");
                gardes.emplace_back(std::move(nom), std::move(valeur));
            }
        }
        std::string_view chemin = webkit_uri_scheme_request_get_path(requete);
        while (chemin.starts_with('/')) chemin.remove_prefix(1);
        Octets corps = corps_requete(requete);
        Appel appel{decoder_pourcent(chemin),
                    json ? Corps{Corps::Nature::json, std::move(corps)} : Corps::depuis_octets(std::move(corps)),
                    std::move(gardes), contexte_->fenetre.etiquette,
                    Reponse(std::make_shared<RepondeurIpc>(requete, origine))};
        if (!poster_) return;  // the responder releases the request
        poster_(AppelPoste{std::move(cle), std::move(page), contexte_->fenetre.etiquette, std::move(appel)});
    }

    // The interface is embedded and served by our schemes: no web cache,
    // cookie or storage outlives the program, nor lands in the user's home.
    // An ephemeral session never writes the page's console on stdout, which
    // development builds do: theirs keeps its web data in a folder made for
    // the run and removed at exit.
    WebKitWebContext* nouveau_contexte_web() {
        if (!contexte_->developpement) return webkit_web_context_new_ephemeral();
        gchar* dossier = g_dir_make_tmp("tarvik-web-XXXXXX", nullptr);
        if (!dossier) return webkit_web_context_new_ephemeral();
        dossier_web_ = dossier;
        g_free(dossier);
        WebKitWebsiteDataManager* donnees =
            webkit_website_data_manager_new("base-data-directory", (dossier_web_ / "donnees").c_str(),
                                            "base-cache-directory", (dossier_web_ / "cache").c_str(), nullptr);
        WebKitWebContext* contexte = webkit_web_context_new_with_website_data_manager(donnees);
        g_object_unref(donnees);
        return contexte;
    }

    void ouvrir_fenetre() {
        if (fenetre_) {
            gtk_window_present(GTK_WINDOW(fenetre_));
            return;
        }
        const ReglagesFenetre& f = contexte_->fenetre;
        fenetre_ = gtk_application_window_new(application_);
        gtk_widget_set_name(fenetre_, f.etiquette.c_str());
        gtk_window_set_title(GTK_WINDOW(fenetre_), f.titre.c_str());
        gtk_window_set_default_size(GTK_WINDOW(fenetre_), f.largeur, f.hauteur);
        GdkGeometry minimum{};
        minimum.min_width = f.largeur_min;
        minimum.min_height = f.hauteur_min;
        gtk_window_set_geometry_hints(GTK_WINDOW(fenetre_), nullptr, &minimum, GDK_HINT_MIN_SIZE);

        WebKitWebContext* contexte = nouveau_contexte_web();
        enregistrer_schemas(contexte);
        WebKitUserContentManager* contenu = webkit_user_content_manager_new();
        // The bridge and its key go to the interface's own pages only.
        const char* admis[] = {"interface://app/*", nullptr};
        WebKitUserScript* script =
            webkit_user_script_new(script_pont_.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, admis, nullptr);
        webkit_user_content_manager_add_script(contenu, script);
        webkit_user_script_unref(script);
        WebKitSettings* reglages = webkit_settings_new();
        // The web inspector lets anyone at the window post any command: development builds only.
        webkit_settings_set_enable_developer_extras(reglages, contexte_->developpement);
        webkit_settings_set_enable_write_console_messages_to_stdout(reglages, contexte_->developpement);
        vue_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", contexte, "user-content-manager",
                                            contenu, "settings", reglages, nullptr));
        g_object_unref(reglages);
        g_object_unref(contenu);
        g_object_unref(contexte);
        g_signal_connect(vue_, "load-changed", G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent e, gpointer moi) {
                             const bool nous = page_interface(webkit_web_view_get_uri(v));
                             if (e == WEBKIT_LOAD_COMMITTED) {
                                 gtk_widget_show(GTK_WIDGET(v));
                                 static_cast<CoquilleGtk*>(moi)->page_a_nous_ = nous;
                                 if (nous) noter_demarrage("page-engagee");
                             } else if (e == WEBKIT_LOAD_FINISHED && nous) {
                                 noter_demarrage("page-chargee");
                             }
                         }),
                         this);
        // window.print(): GTK's print dialog, over our window.
        g_signal_connect(vue_, "print", G_CALLBACK(+[](WebKitWebView*, WebKitPrintOperation* impression, gpointer moi) {
                             auto* c = static_cast<CoquilleGtk*>(moi);
                             webkit_print_operation_run_dialog(impression, c->fenetre_ ? GTK_WINDOW(c->fenetre_) : nullptr);
                             return TRUE;
                         }),
                         this);
        g_signal_connect(vue_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer moi) {
                             auto* c = static_cast<CoquilleGtk*>(moi);
                             c->page_a_nous_ = false;
                             c->vue_ = nullptr;
                         }),
                         this);
        gtk_container_add(GTK_CONTAINER(fenetre_), GTK_WIDGET(vue_));
        gtk_widget_show(fenetre_);

        noter_demarrage("fenetre");
        // The web engine starts its page process on the first load: asked for
        // before the setup hook, the interface's page has the process start
        // while the hook works, but nothing of it can load before the hook is
        // done, since our scheme answers on this thread, which the hook holds.
        // The view is shown at its first commit: drawn sooner, while the page
        // process waits on this thread, the draw would wait for the page's
        // first frame up to the engine's half-second timeout, and the page
        // with it.
        const std::string adresse = std::string(adresse_interface) + f.contenu;
        webkit_web_view_load_uri(vue_, adresse.c_str());
        if (preparation_) {
            try {
                preparation_();
                noter_demarrage("preparation-faite");
            } catch (const std::exception& e) {
                std::fprintf(stderr, "Failed to setup app: %s\n", e.what());
                webkit_web_view_stop_loading(vue_);
                quitter(101);
                return;
            }
        }
    }

    std::string cle_;
    std::vector<std::pair<std::string, GestionnaireSchema>> schemas_;
    std::function<void()> preparation_;
    std::function<void(AppelPoste&&)> poster_;
    std::function<void(const EvenementExecution&)> evenements_;
    std::shared_ptr<const ContexteApplication> contexte_;
    std::string script_pont_;
    std::filesystem::path dossier_web_;  // development builds only
    GtkApplication* application_ = nullptr;
    GtkWidget* fenetre_ = nullptr;
    WebKitWebView* vue_ = nullptr;
    std::atomic<bool> page_a_nous_{false};
    std::atomic<int> statut_demande_{-1};
    std::atomic<bool> boucle_active_{false};
};

}  // namespace

std::shared_ptr<Coquille> creer_coquille(std::string cle_invocation) {
    return std::make_shared<CoquilleGtk>(std::move(cle_invocation));
}

}  // namespace tarvik::app
