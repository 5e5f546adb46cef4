"use client";
// The Home page's left column: the component list above the property panel, in a split the
// user can drag until the list is 35 px or the panel 20 px high. It reads the selection and the
// project from the store itself, so a click in the list or an edit in the panel renders this
// column (and the status line) first; the rest of the page follows after that frame has painted.
import { memo, useMemo } from "react";

import type { InstanceUpdate } from "@/home/editOperations";
import { ComponentList, type ComponentListProps } from "@/home/list/ComponentList";
import { PropertyPanel, type PropertyPanelProps } from "@/home/panel/PropertyPanel";
import { useWorkspaceStore } from "@/project/store";

import { panelSelection } from "./homeDerivedState";
import { SplitPanes } from "./SplitPanes";

export type LeftPanelProps = Omit<ComponentListProps, "onUpdateInstances" | "selectedRefDes" | "primaryRefDes"> &
  Omit<PropertyPanelProps, "selectedInstances" | "primaryInstance" | "selectedPart" | "hasMultipleParts"> & {
    /** The list's instance updates; the page gives the same operation as `onUpdateInstances`. */
    onUpdateInstancesFromTable?: (refDesList: readonly string[], update: InstanceUpdate) => void;
  };

export const LeftPanel = memo(function LeftPanel(props: LeftPanelProps) {
  const { components, showActiveOnly, onShowActiveOnlyChange, onSelectRefDes, onSelectRefDesList } = props;
  // The panel shows the project as edited at once; the list's rows follow `components`.
  const project = useWorkspaceStore((s) => s.pcbProject);
  const selectedRefDes = useWorkspaceStore((s) => s.selectedRefDes);
  const primaryRefDes = useWorkspaceStore((s) => s.primaryRefDes);
  const panel = useMemo(() => panelSelection(project, selectedRefDes, primaryRefDes), [project, selectedRefDes, primaryRefDes]);
  return (
    <SplitPanes
      orientation="vertical"
      defaultShare={68}
      minFirst={35}
      minSecond={20}
      className="h-full"
      firstClassName="min-h-0"
      // The panel is its own layout root (the split sets its size): a new selection or an edit
      // lays out the panel alone, not the list beside it, which costs most of a frame to lay out.
      // The list cannot be one: its row menu is placed against the window.
      secondClassName="min-h-0 [contain:strict]"
      first={
        <ComponentList
          components={components}
          primaryRefDes={primaryRefDes}
          selectedRefDes={selectedRefDes}
          showActiveOnly={showActiveOnly}
          onShowActiveOnlyChange={onShowActiveOnlyChange}
          onSelectRefDes={onSelectRefDes}
          onSelectRefDesList={onSelectRefDesList}
          onUpdateInstances={props.onUpdateInstancesFromTable}
        />
      }
      second={
        <PropertyPanel
          selectedInstances={panel.selectedInstances}
          primaryInstance={panel.primaryInstance}
          selectedPart={panel.selectedPart}
          hasMultipleParts={panel.hasMultipleParts}
          onUpdateInstances={props.onUpdateInstances}
          onUpdatePart={props.onUpdatePart}
          onUpdatePartThermal={props.onUpdatePartThermal}
          onUpdatePartLibrary={props.onUpdatePartLibrary}
        />
      }
    />
  );
});
