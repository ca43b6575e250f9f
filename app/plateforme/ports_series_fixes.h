// Serial ports for tests: a fixed enumeration, or a failing one.
#pragma once

#include "app/plateforme/ports_series.h"
#include "moteur/commun/erreur.h"

#include <optional>

namespace tarvik::app {

class PortsSeriesFixes final : public PortsSeries {
public:
    explicit PortsSeriesFixes(std::vector<std::string> chemins) : chemins_(std::move(chemins)) {}
    std::vector<std::string> enumerer() const override {
        if (echec) throw Erreur(*echec);
        return chemins_;
    }

    std::optional<std::string> echec;

private:
    std::vector<std::string> chemins_;
};

}  // namespace tarvik::app
