#include "app/rapports/rapports.h"

#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <mutex>
#include <thread>
#include <vector>

#include "moteur/commun/erreur.h"

namespace tarvik::app {
namespace {

using namespace std::chrono_literals;

const std::string cle = "0123456789abcdef0123456789ABCDEF";

// A crash-report service on the loopback that records what it receives.
class ServiceFactice {
public:
    ServiceFactice() {
        serveur_.Post(R"(/api/(\d+)/rapports)", [this](const httplib::Request& r, httplib::Response& rep) {
            std::lock_guard v(mutex_);
            projets_.push_back(r.matches[1]);
            cles_.push_back(r.get_header_value("X-Tarvik-Cle"));
            corps_.push_back(nlohmann::json::parse(r.body));
            rep.status = 200;
        });
        port_ = serveur_.bind_to_any_port("127.0.0.1");
        fil_ = std::thread([this] { serveur_.listen_after_bind(); });
        while (!serveur_.is_running()) std::this_thread::sleep_for(1ms);
    }
    ~ServiceFactice() {
        serveur_.stop();
        fil_.join();
    }
    std::string connexion() const {
        return "http://" + cle + "@127.0.0.1:" + std::to_string(port_) + "/0000000000000042";
    }
    std::vector<nlohmann::json> corps() {
        std::lock_guard v(mutex_);
        return corps_;
    }
    std::vector<std::string> cles() {
        std::lock_guard v(mutex_);
        return cles_;
    }
    std::vector<std::string> projets() {
        std::lock_guard v(mutex_);
        return projets_;
    }

private:
    httplib::Server serveur_;
    int port_ = 0;
    std::thread fil_;
    std::mutex mutex_;
    std::vector<nlohmann::json> corps_;
    std::vector<std::string> cles_, projets_;
};

class Rapports : public ::testing::Test {
protected:
    void SetUp() override { rapports_desactives = false; }
    void TearDown() override { rapports_desactives = false; }
};

TEST_F(Rapports, ReportReachesTheServiceWithReleaseTagTracesAndNoHostName) {
    ServiceFactice service;
    ReglagesRapports r;
    r.connexion = service.connexion();
    r.traces_max = 3;
    r.dossier_personnel = "/home/camille";
    ClientRapports client(r);
    ASSERT_TRUE(client.actif());
    for (int i = 0; i < 5; ++i) client.ajouter_trace("demarrage", "étape " + std::to_string(i));
    client.signaler_erreur("lecture de /home/camille/donnees/verrou.json: Permission denied");
    ASSERT_TRUE(client.vider(5s));

    const auto corps = service.corps();
    ASSERT_EQ(corps.size(), 1u);
    const auto& e = corps[0];
    EXPECT_EQ(e["version"], "tarvik@0.1.63");
    EXPECT_EQ(e["environnement"], "production");
    EXPECT_EQ(e["niveau"], "erreur");
    EXPECT_EQ(e["etiquettes"]["couche"], "natif");
    EXPECT_EQ(e["message"], "lecture de ~/donnees/verrou.json: Permission denied");
    ASSERT_EQ(e["traces"].size(), 3u);  // only the newest are kept
    EXPECT_EQ(e["traces"][0]["message"], "étape 2");
    EXPECT_EQ(service.cles(), std::vector<std::string>{cle});
    EXPECT_EQ(service.projets(), std::vector<std::string>{"0000000000000042"});

    char hote[256] = {};
    ::gethostname(hote, sizeof hote - 1);
    EXPECT_EQ(e.dump().find(hote), std::string::npos) << "the host name must not leave the machine";
}

TEST_F(Rapports, SwitchedOffReportsAndPanicsAreDropped) {
    ServiceFactice service;
    ClientRapports client({.connexion = service.connexion()});
    rapports_desactives = true;
    client.signaler_erreur("ne doit pas partir");
    client.signaler_panique("ne doit pas partir non plus", 2s);
    ASSERT_TRUE(client.vider(5s));
    rapports_desactives = false;
    client.signaler_panique("arrêt : état non enregistré", 5s);  // sent at once, no queue
    const auto corps = service.corps();
    ASSERT_EQ(corps.size(), 1u);
    EXPECT_EQ(corps[0]["niveau"], "fatal");
}

TEST_F(Rapports, ConnectionStringsAreCheckedAndEmptyMeansDisabled) {
    EXPECT_FALSE(ClientRapports(ReglagesRapports{}).actif());

    const auto d = lire_connexion_rapports("https://" + cle + "@rapports.exemple.org/1234567890123456");
    EXPECT_EQ(d.adresse, "https://rapports.exemple.org/api/1234567890123456/rapports");
    EXPECT_EQ(d.cle, cle);

    for (const std::string& invalide : {
             std::string("http://") + cle + "@rapports.exemple.org/1234567890123456",  // clear text off the machine
             std::string("https://") + "abc@rapports.exemple.org/1234567890123456",   // short key
             std::string("https://") + cle + "@rapports.exemple.org/123",             // short project
             std::string("ftp://") + cle + "@h/1234567890123456",
             std::string("https://") + cle + "@h/1234567890123456/plus",
         })
        EXPECT_THROW(lire_connexion_rapports(invalide), Erreur) << invalide;
}

TEST_F(Rapports, AnUnreachableServiceDoesNotBlockTheCaller) {
    // Port 9 on the loopback: nothing listens, the connection is refused.
    ClientRapports client({.connexion = "http://" + cle + "@127.0.0.1:9/0000000000000001"});
    const auto debut = std::chrono::steady_clock::now();
    client.signaler_erreur("perdu");
    EXPECT_LT(std::chrono::steady_clock::now() - debut, 500ms);
    EXPECT_TRUE(client.vider(15s));
}

}  // namespace
}  // namespace tarvik::app
