// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

vi.mock("@/library/native", () => ({ getMaterials: vi.fn(async () => []) }));

import { createWorkspaceHandlers } from "@/home/workspaceHandlers";
import { createDefaultPartThermal, createEmptyPcbProject } from "@/project/create";
import { createInitialWorkspaceFields, useWorkspaceStore } from "@/project/store";

import { LeftPanel } from "./LeftPanel";

function board() {
  const p = createEmptyPcbProject();
  p.parts.A = { partNumber: "A1", packageType: "0603", thermal: createDefaultPartThermal() };
  for (const refDes of ["R1", "R2"]) p.instances[refDes] = { refDes, partId: "A", x: 0, y: 0, rotation: 0, side: "TOP", active: true, visible: true };
  return p;
}

beforeEach(() => useWorkspaceStore.setState({ ...createInitialWorkspaceFields(), pcbProject: board() }));
afterEach(cleanup);

const power = () => screen.getByLabelText("Power Dissipation (W)") as HTMLInputElement;

describe("LeftPanel", () => {
  it("shows the store's selection and edits in the panel at once, while the page around it stays as it was", () => {
    const handlers = createWorkspaceHandlers();
    let pageRenders = 0;
    function Page() {
      pageRenders++;
      return <LeftPanel components={[]} showActiveOnly={false} onSelectRefDes={handlers.onSelectRefDes} onUpdateInstances={handlers.onUpdateInstances} />;
    }
    render(<Page />);
    expect(screen.getByRole("heading")).toHaveTextContent(/^Component Properties$/);

    act(() => handlers.onSelectRefDes("R2"));
    expect(screen.getByRole("heading")).toHaveTextContent("Component Properties - R2");
    fireEvent.change(power(), { target: { value: "1.5" } });
    expect(power().value).toBe("1.5");
    expect(useWorkspaceStore.getState().pcbProject!.instances.R2.powerDissipationW).toBe(1.5);

    act(() => handlers.onSelectRefDes("R1"));
    expect(power().value).toBe("");
    expect(pageRenders).toBe(1);
  });
});
