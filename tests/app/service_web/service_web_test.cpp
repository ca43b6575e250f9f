/*
 * Runs the posting and reachability functions against an httplib server on the loopback that
 * listens in a thread of its own. The fixture points the program's service address at the port it
 * bound, so the calls need no address argument. A test sets the status and body of the answer,
 * calls poster_service_web, then compares the outcome it returns with what the handler recorded of
 * the request. The last test moves the address elsewhere to see what counts as reachable.
 */
#include "app/service_web/service_web.h"

#include <httplib.h>

#include <thread>

#include <gtest/gtest.h>

#include "tests/app/service_web_factice.h"

namespace tarvik::app {
namespace {

using namespace std::chrono_literals;
using Nature = IssueEnvoi::Nature;

// A web service on the loopback that answers each path as a test sets it.
class ServiceWeb : public ::testing::Test {
protected:
    ServiceWeb() {
        serveur_.Post(R"(/api/(.*))", [this](const httplib::Request& r, httplib::Response& rep) {
            std::lock_guard garde(mutex_);
            recu_ = r.body;
            agent_ = r.get_header_value("User-Agent");
            type_ = r.get_header_value("Content-Type");
            rep.status = statut_;
            rep.set_content(corps_, "application/json");
        });
        // A 307 obliges the client to repeat the method and body at the new path. A 302 would let
        // it switch to a GET, for which this server has no route.
        serveur_.Post("/ailleurs", [](const httplib::Request&, httplib::Response& rep) {
            rep.set_redirect("/api/objets-crees", 307);
        });
        // Binding before the thread starts makes the port known here, and the system picks a free
        // one.
        port_ = serveur_.bind_to_any_port("127.0.0.1");
        fil_ = std::thread([this] { serveur_.listen_after_bind(); });
        // stop() before the loop runs would be lost and the join would hang.
        while (!serveur_.is_running()) std::this_thread::sleep_for(1ms);
        definir_adresse_service_web("http://127.0.0.1:" + std::to_string(port_));
    }
    ~ServiceWeb() override {
        // stop() makes listen_after_bind return, without which join() would wait forever. The join
        // must come before the members go, since the handler uses them through this.
        serveur_.stop();
        fil_.join();
        definir_adresse_service_web("");
    }
    // The answer stays in force for later posts until the next call; the lock is there because the
    // handler reads it on a server thread.
    void repondre(int statut, std::string corps) {
        std::lock_guard garde(mutex_);
        statut_ = statut;
        corps_ = std::move(corps);
    }

    httplib::Server serveur_;
    int port_ = 0;
    std::thread fil_;
    std::mutex mutex_;
    int statut_ = 200;
    std::string corps_ = "{}";
    std::string recu_, agent_, type_;
};

TEST_F(ServiceWeb, ThePostCarriesItsBodyAndTheOutcomeFollowsTheStatus) {
    const IssueEnvoi remise = poster_service_web("/api/mesure", R"({"type":"ouverture"})", 20s, "refus");
    EXPECT_EQ(remise.nature, Nature::remise);
    EXPECT_EQ(recu_, R"({"type":"ouverture"})");
    EXPECT_EQ(agent_, "Tarvik/0.1.63");
    EXPECT_EQ(type_, "application/json");

    struct Cas {
        int statut;
        const char* corps;
        Nature nature;
        const char* raison;
    };
    // A string under "erreur" becomes the reason; a number, a page of HTML or a missing key gives
    // the caller's own phrase. Among the 4xx, 408 and 429 can pass later, so they count as
    // pas_maintenant like the 503.
    for (const Cas& c : {Cas{404, R"({"erreur": "objet inconnu"})", Nature::refusee, "objet inconnu"},
                         Cas{400, R"({"erreur": 3})", Nature::refusee, "le serveur a refusé l'envoi"},
                         Cas{403, "<html>non</html>", Nature::refusee, "le serveur a refusé l'envoi"},
                         Cas{408, "{}", Nature::pas_maintenant, "le serveur a refusé l'envoi"},
                         Cas{429, "{}", Nature::pas_maintenant, "le serveur a refusé l'envoi"},
                         Cas{503, R"({"erreur": "maintenance"})", Nature::pas_maintenant, "maintenance"}}) {
        repondre(c.statut, c.corps);
        const IssueEnvoi issue = poster_service_web("/api/objets-crees", "{}", 30s, "le serveur a refusé l'envoi");
        EXPECT_EQ(issue.nature, c.nature) << c.statut;
        EXPECT_EQ(issue.statut, c.statut);
        EXPECT_EQ(issue.raison, c.raison) << c.statut;
        EXPECT_EQ(issue.description, "HTTP " + std::to_string(c.statut));
    }
}

TEST_F(ServiceWeb, ARedirectIsFollowedAndStaysAPost) {
    EXPECT_EQ(poster_service_web("/ailleurs", R"({"a":1})", 30s, "refus").nature, Nature::remise);
    EXPECT_EQ(recu_, R"({"a":1})");
}

TEST_F(ServiceWeb, ReachabilityNeedsAListeningHostAndAServiceAddress) {
    EXPECT_TRUE(internet_joignable());
    {
        const test::ServiceInjoignable hors_reseau;
        EXPECT_FALSE(internet_joignable());
        const IssueEnvoi sans_reponse = poster_service_web("/api/mesure", "{}", 5s, "refus");
        EXPECT_EQ(sans_reponse.nature, Nature::pas_maintenant);
        // A status of 0 marks a post that got no HTTP answer at all.
        EXPECT_EQ(sans_reponse.statut, 0);
        EXPECT_FALSE(sans_reponse.description.empty());
    }

    // Refused by their form alone: none of them is resolved.
    for (const char* adresse : {"", "http://example.org", "http://127.hote.invalid", "ftp://127.0.0.1",
                                "https://hote.invalid/chemin"}) {
        // 127.hote.invalid begins like a loopback address but is a host name, so comparing the
        // first characters would not be enough.
        definir_adresse_service_web(adresse);
        EXPECT_FALSE(internet_joignable()) << adresse;
    }
    definir_adresse_service_web("http://example.org");
    EXPECT_EQ(poster_service_web("/api/mesure", "{}", 5s, "refus").nature, Nature::pas_maintenant)
        << "plain http is for the loopback only";
}

}  // namespace
}  // namespace tarvik::app
