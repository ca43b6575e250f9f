// Showing an export for real: ShowItems reaches a stand-in file manager
// (python3-dbusmock) on a private session bus with the file's URI.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "app/plateforme/ouverture.h"
#include "tests/kit/kit.h"

namespace tarvik::app {
namespace {

class GestionnaireFichiers : public ::testing::Test {
protected:
    void SetUp() override {
        const char* prive = std::getenv("TARVIK_BUS_PRIVE");
        const char* session = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        ASSERT_TRUE(prive && session && *prive && std::string(prive) == session)
            << "run under tests/systeme/ouverture_systeme.sh only: it must not reach the user's session bus";
        bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        ASSERT_NE(bus_, nullptr);
        for (int i = 0; i < 100 && !present(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(present());
        GVariant* r = appeler("AddMethod", g_variant_new("(sssss)", "", "ShowItems", "ass", "", ""));
        ASSERT_NE(r, nullptr);
        g_variant_unref(r);
    }
    void TearDown() override {
        if (bus_) g_object_unref(bus_);
    }

    bool present() {
        GVariant* r = g_dbus_connection_call_sync(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "NameHasOwner",
                                                  g_variant_new("(s)", "org.freedesktop.FileManager1"),
                                                  G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
        if (!r) return false;
        gboolean oui = FALSE;
        g_variant_get(r, "(b)", &oui);
        g_variant_unref(r);
        return oui;
    }

    GVariant* appeler(const char* methode, GVariant* arguments) {
        GError* erreur = nullptr;
        GVariant* r = g_dbus_connection_call_sync(bus_, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                  "org.freedesktop.DBus.Mock", methode, arguments, nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &erreur);
        EXPECT_NE(r, nullptr) << methode << ": " << (erreur ? erreur->message : "");
        if (erreur) g_error_free(erreur);
        return r;
    }

    // The arguments of each ShowItems the stand-in received: its URIs and startup id.
    std::vector<std::pair<std::vector<std::string>, std::string>> recus() {
        std::vector<std::pair<std::vector<std::string>, std::string>> appels;
        GVariant* r = appeler("GetMethodCalls", g_variant_new("(s)", "ShowItems"));
        if (!r) return appels;
        GVariant* liste = g_variant_get_child_value(r, 0);
        for (gsize i = 0; i < g_variant_n_children(liste); ++i) {
            GVariant* appel = g_variant_get_child_value(liste, i);
            GVariant* args = g_variant_get_child_value(appel, 1);
            GVariant* v0 = g_variant_get_child_value(args, 0);
            GVariant* uris = g_variant_get_variant(v0);
            std::vector<std::string> textes;
            for (gsize k = 0; k < g_variant_n_children(uris); ++k) {
                GVariant* u = g_variant_get_child_value(uris, k);
                textes.emplace_back(g_variant_get_string(u, nullptr));
                g_variant_unref(u);
            }
            GVariant* v1 = g_variant_get_child_value(args, 1);
            GVariant* id = g_variant_get_variant(v1);
            appels.emplace_back(std::move(textes), g_variant_get_string(id, nullptr));
            for (GVariant* x : {id, v1, uris, v0, args, appel}) g_variant_unref(x);
        }
        g_variant_unref(liste);
        g_variant_unref(r);
        return appels;
    }

    GDBusConnection* bus_ = nullptr;
};

TEST_F(GestionnaireFichiers, ShowItemsReceivesTheFilesUri) {
    tarvik::test::DossierTemporaire dossier;
    const auto fichier = dossier.ecrire("exports/carte é#1.txt", "x");
    // No opener to fall back on: only the bus can succeed.
    ouverture_du_systeme("xdg-open-absent-ici")->montrer_fichier(fichier);
    const auto appels = recus();
    ASSERT_EQ(appels.size(), 1u);
    EXPECT_EQ(appels[0].first, std::vector<std::string>{"file://" + dossier.chemin().string() + "/exports/carte%20%C3%A9%231.txt"});
    EXPECT_EQ(appels[0].second, "");
}

}  // namespace
}  // namespace tarvik::app
