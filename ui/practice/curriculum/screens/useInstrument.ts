import { instrumentById, type Instrument } from '../../../model/instruments';
import { useSettings } from '../../widgets/useStore';

/** The chosen instrument, an unknown id standing in as the oud like everywhere else. */
export function useInstrument(): Instrument {
  return instrumentById(useSettings().instrumentId);
}
