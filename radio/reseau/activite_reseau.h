// The running network activities of the process: the household sync
// service counts one while it is set up, so that the pages can show the
// household network at work. One counter for the whole process; observers
// hear each change.
#pragma once

#include <cstdint>
#include <functional>

namespace tarvik::radio::reseau {

void activite_commencee();
// Never goes below zero.
void activite_terminee();
std::uint32_t activites_en_cours();

// Hears every change of the count, with the new count, outside the
// counter's lock, until it is destroyed.
class ObservationActivite {
public:
    explicit ObservationActivite(std::function<void(std::uint32_t)> observateur);
    ~ObservationActivite();
    ObservationActivite(const ObservationActivite&) = delete;
    ObservationActivite& operator=(const ObservationActivite&) = delete;

private:
    std::uint64_t numero_;
};

}  // namespace tarvik::radio::reseau
