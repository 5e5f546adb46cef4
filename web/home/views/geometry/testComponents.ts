// Small resolved components for the view tests.
import type { ComponentInstance, PartDefinition, ResolvedComponent } from "@/project/types";

export function makeComponent(
  refDes: string,
  instance: Partial<ComponentInstance> = {},
  part: Partial<PartDefinition> = {},
): ResolvedComponent {
  return {
    instance: { refDes, partId: refDes, x: 0, y: 0, rotation: 0, side: "TOP", active: true, visible: true, ...instance },
    part: {
      partNumber: `PN-${refDes}`,
      packageType: "",
      thermal: { tim: { enabled: false, thicknessMm: 0, materialName: "" }, via: { enabled: false, materialName: "" } },
      ...part,
    },
  };
}
