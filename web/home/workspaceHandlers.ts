// The selection and edit callbacks the Home page hands to the list, the panel and the views.
// Each reads the store's state at the moment it runs, computes the new value with the pure
// operations and applies it through one of the store's verbs.
import { selectResolvedComponents } from "@/project/selectors";
import { useWorkspaceStore } from "@/project/store";
import type { PcbProject, ResolvedComponent } from "@/project/types";
import {
  applyHideOthers,
  applyInstanceUpdates,
  applyPartThermalUpdate,
  applyPartUpdate,
  selectionOfComponents,
  selectionOfList,
  selectionOfRefDes,
  selectSamePartNumber,
  type InstanceUpdate,
  type PartPatch,
  type PartThermalPatch,
  type SelectionState,
} from "./editOperations";

type WorkspaceStore = typeof useWorkspaceStore;

export interface WorkspaceHandlers {
  onSelectRefDes: (refDes: string | null) => void;
  onSelectRefDesList: (refDesList: readonly string[], primary?: string | null) => void;
  onComponentSelect: (component: ResolvedComponent | null) => void;
  onSelectComponents: (components: readonly ResolvedComponent[], primary?: ResolvedComponent | null) => void;
  onSelectSamePartNumber: (target?: ResolvedComponent | null) => void;
  onActivateSelected: () => void;
  onDeactivateSelected: () => void;
  onHideSelected: () => void;
  onHideOthersSelected: () => void;
  onUpdateInstances: (refDesList: readonly string[], update: InstanceUpdate) => void;
  onUpdatePart: (partId: string, patch: PartPatch) => void;
  onUpdatePartThermal: (partId: string, patch: PartThermalPatch) => void;
}

export function createWorkspaceHandlers(store: WorkspaceStore = useWorkspaceStore): WorkspaceHandlers {
  const select = (selection: SelectionState) => store.getState().setSelectedRefDes(selection.selectedRefDes, selection.primaryRefDes);

  // Hands an edited project to the store unless the edit left it as it was.
  const edit = (change: (project: PcbProject) => PcbProject) => {
    const state = store.getState();
    const project = state.pcbProject;
    if (!project) return;
    const next = change(project);
    if (next !== project) state.setPcbProject(next);
  };

  const updateSelected = (update: InstanceUpdate) => {
    const selected = store.getState().selectedRefDes;
    if (selected.length > 0) edit((project) => applyInstanceUpdates(project, selected, update));
  };

  return {
    onSelectRefDes: (refDes) => select(selectionOfRefDes(refDes)),
    onSelectRefDesList: (refDesList, primary) => select(selectionOfList(refDesList, primary)),
    onComponentSelect: (component) => select(selectionOfRefDes(component?.instance.refDes ?? null)),
    onSelectComponents: (components, primary) => select(selectionOfComponents(components, primary)),
    onSelectSamePartNumber: (target) => {
      const state = store.getState();
      const selection = selectSamePartNumber(selectResolvedComponents(state.pcbProject), state, target);
      if (selection) select(selection);
    },
    onActivateSelected: () => updateSelected({ active: true }),
    onDeactivateSelected: () => updateSelected({ active: false }),
    onHideSelected: () => updateSelected({ visible: false }),
    onHideOthersSelected: () => {
      const selected = store.getState().selectedRefDes;
      edit((project) => applyHideOthers(project, selectResolvedComponents(project), selected));
    },
    onUpdateInstances: (refDesList, update) => edit((project) => applyInstanceUpdates(project, refDesList, update)),
    onUpdatePart: (partId, patch) => edit((project) => applyPartUpdate(project, partId, patch)),
    onUpdatePartThermal: (partId, patch) => edit((project) => applyPartThermalUpdate(project, partId, patch)),
  };
}
