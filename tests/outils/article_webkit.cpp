// article-webkit: one article of an installed archive shown in a real
// WebKitGTK web view, as the interface will show it: the article command's
// cleaned HTML placed into a page of another scheme, its images fetched by
// the web view from the program's own `wikipedia` scheme handler. When the
// page has loaded, its title says what each image became; the program prints
// that title and ends. A test tool, never installed.
//
//   article-webkit --racine DIR FICHIER CHEMIN
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <string>

#include "app/demarrage/application.h"
#include "app/demarrage/assemblage.h"
#include "app/demarrage/racine.h"
#include "moteur/commun/erreur.h"
#include "tests/outils/attente.h"

using namespace tarvik;
using namespace tarvik::app;

namespace {

class PontMuet final : public PontInterface {
public:
    void emettre(std::string_view, const nlohmann::ordered_json&) override {}
    // Returns true so the caller sees the send as accepted, although the message goes nowhere.
    bool envoyer_canal(std::uint64_t, const nlohmann::json&) override { return true; }
};

// The answer is finished on the main loop, as the shell does: the handler
// answers from the blocking pool.
class RepondeurWebKit final : public RepondeurSchema {
public:
    // Takes its own reference, because the answer may come after the WebKit callback that supplied
    // the request has returned.
    explicit RepondeurWebKit(WebKitURISchemeRequest* r) : requete_(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(r))) {}
    // A handler that drops this object without answering still ends the request, with a 500 and an
    // empty body; otherwise the web view would keep waiting for that image. The call also queues
    // its own reference, so the release below is harmless to the pending answer.
    ~RepondeurWebKit() override {
        if (!repondu_) repondre({500, {}, Octets{}});
        g_object_unref(requete_);
    }
    void repondre(ReponseSchema reponse) override {
        // exchange returns the previous value, so of several calls, even from different threads,
        // only the first goes on; later answers are ignored.
        if (repondu_.exchange(true)) return;
        struct Fin {
            WebKitURISchemeRequest* requete;
            ReponseSchema reponse;
        };
        // Carries everything the idle callback needs, with a separate reference on the request,
        // since this object may be destroyed before the main loop runs the callback.
        auto* fin = new Fin{WEBKIT_URI_SCHEME_REQUEST(g_object_ref(requete_)), std::move(reponse)};
        g_idle_add(
            +[](gpointer d) -> gboolean {
                // Takes ownership back from the raw pointer, so the structure is freed when the
                // callback ends.
                std::unique_ptr<Fin> f(static_cast<Fin*>(d));
                // Only a body held as Octets is handled; std::get throws on any other alternative.
                const auto& octets = std::get<Octets>(f->reponse.corps);
                // g_bytes_new copies the bytes, so the stream stays valid after the structure is
                // freed, while WebKit may still be reading.
                GBytes* b = g_bytes_new(octets.data(), octets.size());
                GInputStream* flux = g_memory_input_stream_new_from_bytes(b);
                WebKitURISchemeResponse* r = webkit_uri_scheme_response_new(flux, static_cast<gint64>(octets.size()));
                webkit_uri_scheme_response_set_status(r, static_cast<guint>(f->reponse.statut), nullptr);
                SoupMessageHeaders* entetes = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
                for (const auto& [nom, valeur] : f->reponse.entetes) {
                    soup_message_headers_append(entetes, nom.c_str(), valeur.c_str());
                    // WebKit takes the MIME type through its own setter, besides the header list.
                    // The comparison is case-sensitive: a handler must spell the name exactly
                    // "Content-Type".
                    if (nom == "Content-Type") webkit_uri_scheme_response_set_content_type(r, valeur.c_str());
                }
                // The response takes ownership of the headers, which is why they are not released
                // below.
                webkit_uri_scheme_response_set_http_headers(r, entetes);
                webkit_uri_scheme_request_finish_with_response(f->requete, r);
                g_object_unref(r);
                g_object_unref(flux);
                g_bytes_unref(b);
                // Balances the reference taken when the callback was queued, not the one held by
                // the responder.
                g_object_unref(f->requete);
                return G_SOURCE_REMOVE;
            },
            fin);
    }

private:
    WebKitURISchemeRequest* requete_;
    std::atomic<bool> repondu_{false};
};

// Reports every image of the article once the page has loaded.
constexpr const char* script_page = R"(<script>
addEventListener("load", () => {
  const images = [...document.querySelectorAll("#article img")];
  document.title = "images " + images.map(i => i.naturalWidth + "x" + i.naturalHeight).join(" ");
});
</script>)";

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5 || std::string(argv[1]) != "--racine") {
        std::fprintf(stderr, "usage : article-webkit --racine DIR FICHIER CHEMIN\n");
        return 2;
    }
    EntreesRacine entrees = EntreesRacine::du_processus();
    // Must be set before the locations are resolved, since they are computed from these entries.
    entrees.pelmun_racine = argv[2];
    const Emplacements emplacements = resoudre_emplacements(entrees);
    // The same key goes to the core when it is assembled and into the message posted below.
    const std::string cle = nouvelle_cle_invocation();
    std::unique_ptr<Noyau> noyau;
    try {
        noyau = assembler_noyau(emplacements, std::make_shared<PontMuet>(), cle);
    } catch (const Erreur& e) {
        std::cout << e.what() << std::endl;
        return 1;
    }

    // The article, through the command as the interface asks for it.
    auto attente = std::make_shared<outils::Attente>();
    const nlohmann::json arguments{{"fichier", argv[3]}, {"chemin", argv[4]}};
    noyau->poster({cle, std::string(adresse_interface) + "index.html", "main",
                   Appel{"article_wikipedia", Corps::depuis_json(arguments.dump()), {}, "main", Reponse(attente)}});
    // Blocks this thread until the command has answered. The error is tested first; the result is
    // dereferenced only when there is none.
    attente->attendre();
    if (attente->erreur) {
        std::cout << *attente->erreur << std::endl;
        return 1;
    }
    const auto article = nlohmann::json::parse(*texte_json(*attente->resultat));
    // The HTML is inserted as it stands inside the "article" element, the one the script's
    // selector searches. The script sits in the head, so its load listener is registered before
    // any image is parsed.
    const std::string page = "<!DOCTYPE html><html><head><meta charset=\"utf-8\">" + std::string(script_page) +
                             "</head><body><div id=\"article\">" + article["html"].get<std::string>() +
                             "</div></body></html>";

    // GTK starts only now, so a failed assembly or command ends the program without needing a
    // display.
    gtk_init(&argc, &argv);
    // Static because the WebKit callbacks are plain function pointers and cannot capture a local
    // variable.
    static std::map<std::string, GestionnaireSchema> schemas;
    enregistrer_schemas(*noyau, emplacements,
                        [](std::string nom, GestionnaireSchema g) { schemas.emplace(std::move(nom), std::move(g)); });
    // An ephemeral context keeps its website data in memory, so one run leaves no cache for the
    // next.
    WebKitWebContext* contexte = webkit_web_context_new_ephemeral();
    WebKitSecurityManager* securite = webkit_web_context_get_security_manager(contexte);
    webkit_web_context_register_uri_scheme(
        contexte, "wikipedia",
        +[](WebKitURISchemeRequest* r, gpointer) {
            // The responder is handed over to the scheme handler, which may answer later from
            // another thread.
            schemas.at("wikipedia")({webkit_uri_scheme_request_get_uri(r), webkit_uri_scheme_request_get_path(r),
                                     webkit_uri_scheme_request_get_http_method(r), {}},
                                    std::make_unique<RepondeurWebKit>(r));
        },
        nullptr, nullptr);
    // The page and its images have different schemes: declared secure, the images are not treated
    // as insecure content, and CORS is enabled for cross-origin requests.
    webkit_security_manager_register_uri_scheme_as_secure(securite, "wikipedia");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(securite, "wikipedia");
    // The page comes from a scheme of its own, as the interface's pages do.
    static std::string page_servie = page;
    webkit_web_context_register_uri_scheme(
        contexte, "essai",
        +[](WebKitURISchemeRequest* r, gpointer) {
            // The stream does not copy the data and gets no destroy function, so the string must
            // outlive it, hence its static storage.
            GInputStream* flux = g_memory_input_stream_new_from_data(page_servie.data(),
                                                                     static_cast<gssize>(page_servie.size()), nullptr);
            webkit_uri_scheme_request_finish(r, flux, static_cast<gint64>(page_servie.size()), "text/html");
            g_object_unref(flux);
        },
        nullptr, nullptr);
    webkit_security_manager_register_uri_scheme_as_secure(securite, "essai");

    GtkWidget* fenetre = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(fenetre), 800, 600);
    // The context can only be given at construction, and it must be this one, where both schemes
    // are registered.
    auto* vue = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", contexte, nullptr));
    g_signal_connect(vue, "notify::title", G_CALLBACK(+[](WebKitWebView* v, GParamSpec*, gpointer) {
                         const char* titre = webkit_web_view_get_title(v);
                         // The title may be null or still be something else when the signal fires;
                         // only the script's report counts. With one image of 220 by 150 and one
                         // that failed, it reads "images 220x150 0x0", a broken image having
                         // natural size zero.
                         if (!titre || !g_str_has_prefix(titre, "images")) return;
                         std::cout << titre << std::endl;
                         gtk_main_quit();
                     }),
                     nullptr);
    gtk_container_add(GTK_CONTAINER(fenetre), GTK_WIDGET(vue));
    gtk_widget_show_all(fenetre);
    webkit_web_view_load_uri(vue, "essai://localhost/article.html");
    // Bounds the wait if the load event never comes, for instance when an image request stays
    // unanswered.
    g_timeout_add_seconds(
        60, +[](gpointer) -> gboolean {
            std::cout << "délai dépassé" << std::endl;
            gtk_main_quit();
            return G_SOURCE_REMOVE;
        },
        nullptr);
    gtk_main();
    return 0;
}
