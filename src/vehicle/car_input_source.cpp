/*
 * Turns a reader object into the stored callable form and checks that a source is still usable
 * before each read.
 */
#include "src/vehicle/car_input_source.h"

namespace korvane {

CarInputSource CarInputSource::object(std::shared_ptr<CarInputReader> reader) {
    CarInputSource s;
    if (!reader) return s;
    s.arg_count_ = reader->read_parameter_count() >= 1 ? 1 : 0;
    s.reader_ = reader;
    const int count = s.arg_count_;
    CarInputReader* raw = reader.get();
    // The raw pointer stays valid because reader_, stored beside the call and copied with it,
    // shares ownership of the object.
    s.call_ = [raw, count](CarController* car) { return raw->read(count >= 1 ? car : nullptr); };
    return s;
}

bool CarInputSource::is_usable() const {
    if (!call_) return false;
    return !has_owner_ || !owner_.expired();
}

std::optional<CarInput> CarInputSource::read(CarController& car) const {
    if (!is_usable()) return std::nullopt;
    return call_(&car);
}

} // namespace korvane
