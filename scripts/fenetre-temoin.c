/* The floor of the start-up timing (scripts/mesurer-demarrage): a bare
 * GTK 3 window with a WebKitGTK 4.1 view that loads one page from a custom
 * scheme; the page posts one script message, and the window prints
 * "tarvik-demarrage <ms since 1970> premiere-reponse" when it arrives, the
 * line the program's own start-up log gives for its first answered command.
 * The script builds it with the program's own libraries:
 *   cc -O2 fenetre-temoin.c $(pkg-config --cflags --libs gtk+-3.0 webkit2gtk-4.1)
 */
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <stdio.h>
#include <string.h>

static const char page[] =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>temoin</title></head>"
    "<body><p>temoin</p><script>window.webkit.messageHandlers.temoin.postMessage(\"pret\");</script>"
    "</body></html>";

static void noter(const char *quoi) {
    fprintf(stderr, "tarvik-demarrage %lld %s\n", (long long)(g_get_real_time() / 1000), quoi);
}

static void servir(WebKitURISchemeRequest *requete, gpointer donnees) {
    (void)donnees;
    GInputStream *flux = g_memory_input_stream_new_from_data(page, (gssize)strlen(page), NULL);
    webkit_uri_scheme_request_finish(requete, flux, (gint64)strlen(page), "text/html");
    g_object_unref(flux);
}

static void message_recu(WebKitUserContentManager *contenu, WebKitJavascriptResult *resultat, gpointer donnees) {
    (void)contenu;
    (void)resultat;
    (void)donnees;
    static gboolean premier = TRUE;
    if (premier) noter("premiere-reponse");
    premier = FALSE;
}

int main(int argc, char **argv) {
    gtk_init(&argc, &argv);
    GtkWidget *fenetre = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(fenetre), "temoin");
    gtk_window_set_default_size(GTK_WINDOW(fenetre), 1360, 860);
    g_signal_connect(fenetre, "destroy", G_CALLBACK(gtk_main_quit), NULL);

    WebKitWebContext *contexte = webkit_web_context_new();
    webkit_web_context_register_uri_scheme(contexte, "temoin", servir, NULL, NULL);
    webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(contexte),
                                                           "temoin");
    WebKitUserContentManager *contenu = webkit_user_content_manager_new();
    g_signal_connect(contenu, "script-message-received::temoin", G_CALLBACK(message_recu), NULL);
    webkit_user_content_manager_register_script_message_handler(contenu, "temoin");

    WebKitWebView *vue = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", contexte, "user-content-manager", contenu, NULL));
    g_object_unref(contenu);
    g_object_unref(contexte);
    gtk_container_add(GTK_CONTAINER(fenetre), GTK_WIDGET(vue));
    gtk_widget_show_all(fenetre);
    noter("fenetre");
    webkit_web_view_load_uri(vue, "temoin://page/index.html");
    gtk_main();
    return 0;
}
