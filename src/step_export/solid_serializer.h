// Turns each solid into STEP entities with the kernel's own STEP translator and writer, one
// solid at a time in a model of its own (transfers into one shared model slow down with every
// solid), then renumbers the entities into the export's single id sequence.
#pragma once

#include <cstdint>
#include <string>

#include <Standard_Handle.hxx>
#include <TopoDS_Shape.hxx>

#include "common/result.h"

class StepData_Protocol;

namespace tobrisk::step {

class SolidSerializer {
public:
    SolidSerializer();

    /// Appends the solid's entities to `body`, one per line, numbered from `next_id` on, and
    /// advances `next_id` past them. Answers the id of the solid's MANIFOLD_SOLID_BREP.
    Result<uint64_t> append(const TopoDS_Shape& solid, std::string& body, uint64_t& next_id);

private:
    Handle(StepData_Protocol) m_protocol;
};

}  // namespace tobrisk::step
