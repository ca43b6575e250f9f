// The maker's web service, as the catalogue sharing, the usage measurement
// and the support requests reach it: a cheap reachability probe first, then
// one JSON POST per exchange with the outcome classified the same way for
// all three. The base address is a build setting (TARVIK_SERVICE_WEB, an
// https origin); a build without one has no service: the probe answers
// false and nothing is ever sent.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace tarvik::app {

// The base address in use ("" when this build has none).
std::string adresse_service_web();
// Replaces the base address for the rest of the process (tests: a server
// on the loopback, where plain http is accepted).
void definir_adresse_service_web(std::string adresse);

// True when a TCP connection to the service's host (port 443, or the
// address's own port) opens within 3 s on one of its resolved addresses.
// Blocking; never fails. Nothing is sent.
bool internet_joignable();

struct IssueEnvoi {
    enum class Nature {
        remise,          // final status below 400; the body is not read
        pas_maintenant,  // no answer, 408, 429, 500 and above: try again later
        refusee,         // any other status from 400 to 499: refused for good
    };
    Nature nature = Nature::pas_maintenant;
    long statut = 0;  // the HTTP status, 0 when there was no answer
    // For a refusal: the answer's string member "erreur", else `phrase_refus`.
    std::string raison;
    // What went wrong as the HTTP client says it ("HTTP 503", a time-out...); empty when delivered.
    std::string description;
};

// One POST of `corps_json` (compact JSON) to the base address + `chemin`,
// with a new client: connection time-out 10 s, `delai_total` for the whole
// exchange, user agent "Tarvik/0.1.63", at most 5 redirects, https only
// (http only towards the loopback). Never throws: a build without service
// answers pas_maintenant.
IssueEnvoi poster_service_web(std::string_view chemin, const std::string& corps_json,
                              std::chrono::seconds delai_total, std::string_view phrase_refus);

}  // namespace tarvik::app
