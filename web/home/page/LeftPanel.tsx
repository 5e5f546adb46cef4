"use client";
// The Home page's left column: the component list above the property panel, in a split the
// user can drag until the list is 35 px or the panel 20 px high.
import type { InstanceUpdate } from "@/home/editOperations";
import { ComponentList, type ComponentListProps } from "@/home/list/ComponentList";
import { PropertyPanel, type PropertyPanelProps } from "@/home/panel/PropertyPanel";

import { SplitPanes } from "./SplitPanes";

export type LeftPanelProps = Omit<ComponentListProps, "onUpdateInstances"> &
  PropertyPanelProps & {
    /** The list's instance updates; the page gives the same operation as `onUpdateInstances`. */
    onUpdateInstancesFromTable?: (refDesList: readonly string[], update: InstanceUpdate) => void;
  };

export function LeftPanel(props: LeftPanelProps) {
  const { components, primaryRefDes, selectedRefDes, showActiveOnly, onShowActiveOnlyChange, onSelectRefDes, onSelectRefDesList } = props;
  return (
    <SplitPanes
      orientation="vertical"
      defaultShare={68}
      minFirst={35}
      minSecond={20}
      className="h-full"
      firstClassName="min-h-0"
      secondClassName="min-h-0"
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
          selectedInstances={props.selectedInstances}
          primaryInstance={props.primaryInstance}
          selectedPart={props.selectedPart}
          hasMultipleParts={props.hasMultipleParts}
          onUpdateInstances={props.onUpdateInstances}
          onUpdatePart={props.onUpdatePart}
          onUpdatePartThermal={props.onUpdatePartThermal}
          onUpdatePartLibrary={props.onUpdatePartLibrary}
        />
      }
    />
  );
}
