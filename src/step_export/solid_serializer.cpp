#include "step_export/solid_serializer.h"

#include "step_export/kernel_shapes.h"

#include <charconv>
#include <mutex>
#include <sstream>

#include <Interface_Static.hxx>
#include <Message_ProgressRange.hxx>
#include <STEPControl_Controller.hxx>
#include <Standard_Failure.hxx>
#include <StepAP214.hxx>
#include <StepAP214_Protocol.hxx>
#include <StepData_Protocol.hxx>
#include <StepData_StepModel.hxx>
#include <StepData_StepWriter.hxx>
#include <StepShape_ManifoldSolidBrep.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Solid.hxx>
#include <TopoDSToStep_MakeManifoldSolidBrep.hxx>
#include <Transfer_FinderProcess.hxx>

namespace tobrisk::step {
namespace {

void append_number(std::string& out, uint64_t value) {
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, end);
}

/// Copies one entity, joined onto one line, with every reference #k (outside strings) renumbered
/// to #(offset + k).
void append_renumbered(std::string& out, std::string_view entity, uint64_t offset) {
    bool in_string = false;
    for (size_t i = 0; i < entity.size(); ++i) {
        const char c = entity[i];
        if (c == '\n' || c == '\r') {
            // The writer wraps long entities and indents the continuation; the break falls
            // between tokens, so dropping it with the indentation joins the entity again.
            while (i + 1 < entity.size() && (entity[i + 1] == ' ' || entity[i + 1] == '\n' || entity[i + 1] == '\r')) ++i;
            continue;
        }
        if (c == '\'') in_string = !in_string;
        if (c == '#' && !in_string && i + 1 < entity.size() && std::isdigit(static_cast<unsigned char>(entity[i + 1]))) {
            uint64_t k = 0;
            size_t j = i + 1;
            while (j < entity.size() && std::isdigit(static_cast<unsigned char>(entity[j]))) k = k * 10 + (entity[j++] - '0');
            out.push_back('#');
            append_number(out, offset + k);
            i = j - 1;
            continue;
        }
        out.push_back(c);
    }
    out.push_back('\n');
}

/// Whether a parameter outside the strings is a real that is not finite: the C library prints
/// those as NAN or INF (signed or not), which no reader takes as a number.
bool holds_non_finite_real(std::string_view text) {
    bool in_string = false;
    char before = ' ';  // the last character outside strings that was not a blank
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\'') in_string = !in_string;
        if (in_string || c == '\'') continue;
        if (std::isalpha(static_cast<unsigned char>(c)) && (before == '(' || before == ',' || before == '-' || before == '+')) {
            size_t end = i;
            std::string word;
            while (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end]))) word.push_back(static_cast<char>(std::toupper(text[end++])));
            size_t next = end;
            while (next < text.size() && (text[next] == ' ' || text[next] == '\n' || text[next] == '\r')) ++next;
            if ((word == "NAN" || word == "INF" || word == "INFINITY") && next < text.size() && (text[next] == ',' || text[next] == ')')) return true;
            i = end - 1;
            before = 'A';
            continue;
        }
        if (c != ' ' && c != '\n' && c != '\r') before = c;
    }
    return false;
}

}  // namespace

SolidSerializer::SolidSerializer() {
    // The translator's settings and protocol are the kernel's process-wide state: made once, so
    // that exports running on several threads at a time only read them.
    static std::once_flag configured;
    static Handle(StepData_Protocol) protocol;
    std::call_once(configured, [] {
        STEPControl_Controller::Init();
        // Edges carry their 3D curves only; the parameter-space copies would double the file.
        Interface_Static::SetIVal("write.surfacecurve.mode", 0);
        protocol = StepAP214::Protocol();
    });
    m_protocol = protocol;
}

Result<uint64_t> SolidSerializer::append(const TopoDS_Shape& shape, std::string& body, uint64_t& next_id) {
    try {
        TopoDS_Solid solid;
        if (shape.ShapeType() == TopAbs_SOLID) {
            solid = TopoDS::Solid(shape);
        } else if (TopExp_Explorer ex(shape, TopAbs_SOLID); ex.More()) {
            solid = TopoDS::Solid(ex.Current());
        } else {
            return make_error("Failed to serialize shape: the shape holds no solid");
        }
        Handle(Transfer_FinderProcess) finder = new Transfer_FinderProcess;
        TopoDSToStep_MakeManifoldSolidBrep maker(solid, finder, Message_ProgressRange());
        if (!maker.IsDone() || maker.Value().IsNull()) return make_error("Failed to serialize shape: the STEP translator refused the solid");
        Handle(StepData_StepModel) model = new StepData_StepModel;
        model->SetProtocol(m_protocol);
        model->AddWithRefs(maker.Value(), m_protocol);
        const Standard_Integer solid_number = model->Number(maker.Value());

        StepData_StepWriter writer(model);
        writer.SendModel(m_protocol);
        std::ostringstream stream;
        if (!writer.Print(stream)) return make_error("Failed to serialize shape: the STEP writer failed");
        const std::string text = stream.str();
        if (holds_non_finite_real(text)) return make_error("Failed to serialize shape: a coordinate is not a finite number");

        const size_t data = text.find("\nDATA;\n");
        const size_t data_end = text.rfind("\nENDSEC;");
        if (data == std::string::npos || data_end == std::string::npos || data_end < data || solid_number <= 0) {
            return make_error("Failed to compress shape: the STEP text holds no data section");
        }
        // Ids in the solid's own model start at 1.
        const uint64_t offset = next_id - 1;
        std::string_view entities(text.data() + data + 7, data_end + 1 - (data + 7));
        while (!entities.empty()) {
            size_t end = entities.find(";\n");
            if (end == std::string_view::npos) break;
            append_renumbered(body, entities.substr(0, end + 1), offset);
            entities.remove_prefix(end + 2);
        }
        next_id += static_cast<uint64_t>(model->NbEntities());
        return offset + static_cast<uint64_t>(solid_number);
    } catch (const Standard_Failure& f) {
        return make_error("Failed to serialize shape: " + kernel_failure_text(f));
    }
}

}  // namespace tobrisk::step
