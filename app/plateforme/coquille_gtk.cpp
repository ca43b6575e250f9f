// The shell on GTK 3: the main window "Tarvik", 1360 x 860, at least 1000 x 680.
#include <gtk/gtk.h>

#include "app/plateforme/coquille.h"

namespace tarvik::app {

namespace {

void activer(GtkApplication* application, gpointer) {
    GtkWidget* fenetre = gtk_application_window_new(application);
    gtk_widget_set_name(fenetre, "main");
    gtk_window_set_title(GTK_WINDOW(fenetre), "Tarvik");
    gtk_window_set_default_size(GTK_WINDOW(fenetre), 1360, 860);
    GdkGeometry minimum{};
    minimum.min_width = 1000;
    minimum.min_height = 680;
    gtk_window_set_geometry_hints(GTK_WINDOW(fenetre), nullptr, &minimum, GDK_HINT_MIN_SIZE);
    gtk_widget_show_all(fenetre);
}

}  // namespace

int executer_coquille(int argc, char** argv, Emplacements) {
    GtkApplication* application = gtk_application_new(TARVIK_IDENTIFIANT, G_APPLICATION_DEFAULT_FLAGS);
    g_signal_connect(application, "activate", G_CALLBACK(activer), nullptr);
    const int statut = g_application_run(G_APPLICATION(application), argc, argv);
    g_object_unref(application);
    return statut;
}

}  // namespace tarvik::app
