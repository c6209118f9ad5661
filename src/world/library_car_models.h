#pragma once
// LibraryCarModels: the cars' models from the ModelLibrary (a model file, or its stand-in with
// a whole-node body material when tinted).

#include "src/vehicle/car_model_source.h"

namespace korvane {

class LibraryCarModels : public CarModelSource {
public:
    // The one instance every scene hands to its cars.
    static const LibraryCarModels& shared();

    std::unique_ptr<kv::Node3D> make_car_model(const std::string& name,
                                               const std::optional<glm::vec4>& body) const override;
};

} // namespace korvane
