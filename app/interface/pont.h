// What the core pushes to the interface: named events to every web view,
// and messages on a command's streaming channel (`auFil`). The shell
// implements it over the web view; tests use a recording double.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tarvik::app {

class PontInterface {
public:
    virtual ~PontInterface() = default;
    // To every web view of the application; callable from any thread.
    virtual void emettre(std::string_view evenement, const nlohmann::ordered_json& charge) = 0;
    // In order on one channel; false when the page that opened it is gone.
    virtual bool envoyer_canal(std::uint64_t canal, const nlohmann::json& message) = 0;
};

// One streaming channel, as a command receives it under its argument key.
class Canal {
public:
    Canal(std::shared_ptr<PontInterface> pont, std::uint64_t id) : pont_(std::move(pont)), id_(id) {}
    bool envoyer(const nlohmann::json& message) const { return pont_ && pont_->envoyer_canal(id_, message); }
    std::uint64_t id() const { return id_; }

private:
    std::shared_ptr<PontInterface> pont_;
    std::uint64_t id_;
};

}  // namespace tarvik::app
